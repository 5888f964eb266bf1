/*
 * These tests run ReadWaveSampleRate on RIFF files built byte by byte and written to the system
 * temp folder. The function walks the chunks to the "fmt " chunk and returns its rate as a value
 * wide enough for any 32-bit rate. It returns -1 when no complete "fmt " chunk can be read or the
 * file is missing or empty. A wrong RIFF or WAVE header raises ArchiveException instead. The
 * fixture numbers each file it writes and removes them all in TearDown.
 */
#include "voicegen/wave_sample_rate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/archive_exception.h"

namespace vantor::voicegen {
namespace {

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
void append32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// With fill set to false, an odd-sized chunk gets no fill byte.
void appendChunk(Bytes& b, const std::string& id, const Bytes& data, bool fill = true) {
  append(b, id);
  append32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (fill && data.size() % 2 == 1) b.push_back(0);
}
// A 16-byte PCM mono 16-bit body; for rate 0xFFFFFFFF the byte rate rate * 2 wraps in 32 bits.
Bytes fmtData(std::uint32_t rate) {
  Bytes d = {1, 0, 1, 0};  // PCM, mono
  append32(d, rate);
  append32(d, rate * 2);
  d.insert(d.end(), {2, 0, 16, 0});
  return d;
}
Bytes riffWave(const Bytes& chunks) {
  Bytes b;
  append(b, "RIFF");
  // The size counts "WAVE" (4 bytes) plus the chunks.
  append32(b, static_cast<std::uint32_t>(4 + chunks.size()));
  append(b, "WAVE");
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

class WaveRateTest : public ::testing::Test {
 protected:
  std::string write(const Bytes& bytes) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("vantor_rate_" + std::to_string(counter_++) + ".wav");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    paths_.push_back(path);
    return path.string();
  }
  void TearDown() override {
    for (const auto& p : paths_) std::filesystem::remove(p);
  }
  std::vector<std::filesystem::path> paths_;
  int counter_ = 0;
};

TEST_F(WaveRateTest, FindsFmtAfterOtherChunksIncludingOddFill) {
  Bytes chunks;
  appendChunk(chunks, "LIST", Bytes(5, 'x'));  // odd size: one fill byte follows
  appendChunk(chunks, "fmt ", fmtData(22050));
  appendChunk(chunks, "data", Bytes(8, 0));
  EXPECT_EQ(ReadWaveSampleRate(write(riffWave(chunks))), 22050);

  Bytes plain;
  appendChunk(plain, "fmt ", fmtData(0xFFFFFFFFu));
  // The largest 32-bit rate comes back as itself and not as -1, so a valid rate is never mistaken
  // for the failure value.
  EXPECT_EQ(ReadWaveSampleRate(write(riffWave(plain))), 0xFFFFFFFFll);
}

TEST_F(WaveRateTest, GivesMinusOneWithoutACompleteFmtChunk) {
  Bytes noFmt;
  appendChunk(noFmt, "data", Bytes(10, 0));
  EXPECT_EQ(ReadWaveSampleRate(write(riffWave(noFmt))), -1);

  // A chunk size that points far beyond the end must end the walk, not read past the file.
  Bytes huge;
  append(huge, "LIST");
  append32(huge, 0xFFFFFFF0u);
  append(huge, "fmt ");
  EXPECT_EQ(ReadWaveSampleRate(write(riffWave(huge))), -1);

  // "fmt " header present but its rate field cut off by the end of the file.
  Bytes cut;
  append(cut, "fmt ");
  append32(cut, 16);
  // Only one byte of the four-byte rate field is present.
  cut.insert(cut.end(), {1, 0, 1, 0, 0x40});
  EXPECT_EQ(ReadWaveSampleRate(write(riffWave(cut))), -1);

  // A zero-byte file gives -1, while a four-byte file holding only "RIFF" throws below.
  EXPECT_EQ(ReadWaveSampleRate(write(Bytes{})), -1);  // empty file
  EXPECT_EQ(ReadWaveSampleRate("/nonexistent/vantor/none.wav"), -1);
}

TEST_F(WaveRateTest, RaisesArchiveExceptionForNonRiffWave) {
  Bytes notWave = riffWave({});
  notWave[8] = 'A';
  // The three cases are a wrong form type, the id "RIFX", and a file that ends after "RIFF".
  const Bytes cases[] = {notWave, Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
                         Bytes{'R', 'I', 'F', 'F'}};
  for (const Bytes& bytes : cases) {
    try {
      ReadWaveSampleRate(write(bytes));
      ADD_FAILURE() << "no exception";
    } catch (const common::ArchiveException& e) {
      // The exception carries the cause BadIndex and no file name.
      EXPECT_EQ(e.cause(), common::ArchiveException::BadIndex);
      EXPECT_TRUE(e.fileName().empty());
    }
  }
}

}  // namespace
}  // namespace vantor::voicegen
