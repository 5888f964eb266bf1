// The one WAV header reader and the admission the voice data panel and `vantor voice` share:
// which files are listed, which are refused (and the adding goes on) and which end the adding,
// each with a message that names the file.
#include "voicegen/wave_admission.h"
#include "voicegen/wave_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "voice_test_support.h"

namespace vantor::voicegen {
namespace {

using test::Bytes;

void put(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
// Little-endian, low byte first; bits above 16 are dropped.
void put16(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The size field counts only the data, not the fill byte; a 5-byte LIST gives 4 + 4 + 5 + 1 = 14
// bytes.
Bytes chunk(const std::string& id, const Bytes& data) {
  Bytes b;
  put(b, id);
  put32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2 == 1) b.push_back(0);  // fill byte
  return b;
}
// Builds the 16-byte "fmt " body, deriving byte rate and block align from the arguments. For
// example, mono 16-bit at 22050 gives 44100 and 2; zero channels gives 0 for both.
Bytes format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  Bytes d;
  put16(d, tag);
  put16(d, channels);
  put32(d, rate);
  put32(d, rate * channels * bits / 8);
  put16(d, channels * bits / 8);
  put16(d, bits);
  return d;
}
// WAVE_FORMAT_EXTENSIBLE with the given sub-format's first byte (1: PCM, 3: float).
Bytes extensible(std::uint16_t bits, std::uint8_t subFormat) {
  // Appends to the base body an extension size of 22 (2 + 4 + 16 bytes), the valid bits, a channel
  // mask of 4 and a 16-byte sub-format whose first byte is chosen by the caller.
  Bytes d = format(0xFFFE, 1, 22050, bits);
  put16(d, 22);
  put16(d, bits);
  put32(d, 4);
  const Bytes guid = {subFormat, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  d.insert(d.end(), guid.begin(), guid.end());
  return d;
}
// The RIFF size covers "WAVE" plus the chunks, but not the 8-byte RIFF header. riff({}) is 12
// bytes, and some tests append raw bytes to it without changing that size.
Bytes riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  put(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  put(b, "RIFF");
  put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes samples() { return Bytes(64, 0x10); }
Bytes wave(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits) {
  return riff({chunk("fmt ", format(tag, channels, 22050, bits)), chunk("data", samples())});
}

TEST(WaveAdmission, ListsWhatTheCodecTakesAndRefusesTheRestNamingTheFile) {
  const test::TempDir dir;
  // The "fmt " header claims 16 bytes, yet only 6 follow: tag, channels and two bytes of the rate.
  Bytes cutFormat = riff({});
  put(cutFormat, "fmt ");
  put32(cutFormat, 16);
  put16(cutFormat, 1);
  put16(cutFormat, 1);
  put(cutFormat, "\x40\x1f");  // the file ends inside the sampling rate
  Bytes notRiff = wave(1, 1, 16);
  // Byte 8 is the first byte of the "WAVE" form type.
  notRiff[8] = 'X';
  Bytes truncated = wave(1, 1, 16);
  // One byte short of the 24 that the short-file message names.
  truncated.resize(23);

  const std::string shortMessage = " : File is too short for a wave file (less than 24 bytes).";
  const std::string codecTakes = "\nUse a mono PCM wave file of 8 or 16 bits per sample.";
  const std::string noRate = "\nNo sampling rate could be read from the file.";
  // Listed and Refused messages start with the shown name, while Unreadable ones start with the
  // path. Refused files let the adding go on, but Unreadable ones end it.
  const struct {
    const char* name;
    Bytes bytes;
    WaveVerdict verdict;
    std::string message;  // after "NAME" (the shown name) or "PATH" (the path)
  } cases[] = {
      {"mono16", wave(1, 1, 16), WaveVerdict::Listed, ""},
      {"mono8", wave(1, 1, 8), WaveVerdict::Listed, ""},
      {"extensible pcm", riff({chunk("fmt ", extensible(16, 1)), chunk("data", samples())}), WaveVerdict::Listed, ""},
      {"list before fmt, odd size",
       riff({chunk("LIST", Bytes(5, 'x')), chunk("fmt ", format(1, 1, 22050, 16)), chunk("data", samples())}),
       WaveVerdict::Listed, ""},
      {"stereo", wave(1, 2, 16), WaveVerdict::Refused, "NAME : Stereo File is not supported.\nUse mono wave file."},
      {"no channels", wave(1, 0, 16), WaveVerdict::Refused,
       "NAME : A wave file with 0 channels is not supported.\nUse mono wave file."},
      {"three channels", wave(1, 3, 16), WaveVerdict::Refused,
       "NAME : A wave file with 3 channels is not supported.\nUse mono wave file."},
      {"24 bits", wave(1, 1, 24), WaveVerdict::Refused, "NAME : 24 bits per sample are not supported." + codecTakes},
      {"32 bits", wave(1, 1, 32), WaveVerdict::Refused, "NAME : 32 bits per sample are not supported." + codecTakes},
      {"24 bits extensible", riff({chunk("fmt ", extensible(24, 1)), chunk("data", samples())}), WaveVerdict::Refused,
       "NAME : 24 bits per sample are not supported." + codecTakes},
      {"float", wave(3, 1, 32), WaveVerdict::Refused, "NAME : Wave format 3 (not PCM) is not supported." + codecTakes},
      {"extensible float", riff({chunk("fmt ", extensible(32, 3)), chunk("data", samples())}), WaveVerdict::Refused,
       "NAME : Wave format 65534 (not PCM) is not supported." + codecTakes},
      {"no data", riff({chunk("fmt ", format(1, 1, 8000, 16)), chunk("LIST", Bytes(4, 'x'))}), WaveVerdict::Refused,
       "NAME : The wave file has no \"data\" chunk after its \"fmt \" chunk."},
      {"data before fmt only", riff({chunk("data", samples()), chunk("fmt ", format(1, 1, 8000, 16))}),
       WaveVerdict::Refused, "NAME : The wave file has no \"data\" chunk after its \"fmt \" chunk."},
      {"empty", Bytes{}, WaveVerdict::Refused, "NAME" + shortMessage},
      {"truncated header", truncated, WaveVerdict::Refused,
       "NAME" + shortMessage},
      {"fmt cut short", cutFormat, WaveVerdict::Unreadable,
       "PATH : The file has no complete \"fmt \" chunk." + noRate},
      {"no fmt", riff({chunk("data", samples()), chunk("LIST", Bytes(8, 'x'))}), WaveVerdict::Unreadable,
       "PATH : The file has no complete \"fmt \" chunk." + noRate},
      {"not riff wave", notRiff, WaveVerdict::Unreadable, "PATH : Unexpected file format." + noRate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / (std::string(c.name) + ".wav");
    test::writeBytes(path, c.bytes);
    // The row returned for a listed file carries the path, the rate read from the header and this
    // last argument (3).
    const WaveAdmission admission = admitWaveFile(path, "NAME", 3);
    EXPECT_EQ(admission.verdict, c.verdict);
    std::string expected = c.message;
    // A prefix test: only messages starting with "PATH" get the real path in place of that word.
    if (expected.rfind("PATH", 0) == 0) expected.replace(0, 4, path);
    EXPECT_EQ(admission.message, expected);
    if (c.verdict == WaveVerdict::Listed) {
      EXPECT_EQ(admission.row, (WaveRow{path, 22050, 3}));
      // The reported length is the whole file size, not only the data chunk.
      EXPECT_EQ(admission.length, c.bytes.size());
    }
  }
}

TEST(WaveAdmission, AFileThatCannotBeOpenedEndsTheAddingNamingThePath) {
  const test::TempDir dir;
  const WaveAdmission missing = admitWaveFile(dir / "none.wav", "none.WAV");
  EXPECT_EQ(missing.verdict, WaveVerdict::Unreadable);
  // The message ends with the system's text for the open error.
  EXPECT_EQ(missing.message, dir / "none.wav : File could not be opened: No such file or directory.");
  const WaveAdmission folder = admitWaveFile(dir.path().string(), "x");
  EXPECT_EQ(folder.verdict, WaveVerdict::Unreadable);
  // A folder is refused with its own wording instead of a system error text.
  EXPECT_EQ(folder.message, dir.path().string() + " : File could not be opened: it is a folder.");
}

// The header walk stays inside the file, however large a chunk says it is.
TEST(WaveHeader, AChunkSizeBeyondTheEndEndsTheWalk) {
  const test::TempDir dir;
  // The LIST size reaches far past the end of the file, so the "fmt " id written right after it is
  // never read as a chunk.
  Bytes huge = riff({});
  put(huge, "LIST");
  put32(huge, 0xFFFFFFF0u);
  put(huge, "fmt ");
  test::writeBytes(dir / "huge.wav", huge);
  EXPECT_EQ(readWaveFile(dir / "huge.wav").header.status, WaveHeaderStatus::NoFormat);

  // A valid "fmt " chunk, a small JUNK chunk, then a JUNK header claiming 0xFFFFFFFF bytes.
  Bytes dataTooFar = riff({chunk("fmt ", format(1, 1, 8000, 16)), chunk("JUNK", Bytes(2, 0))});
  put(dataTooFar, "JUNK");
  put32(dataTooFar, 0xFFFFFFFFu);
  test::writeBytes(dir / "far.wav", dataTooFar);
  const WaveFile far = readWaveFile(dir / "far.wav");
  EXPECT_FALSE(far.error.failed());
  // The walk stops at the oversized chunk without an error. The result is NoData, and the rate
  // already read from "fmt " is kept.
  EXPECT_EQ(far.header.status, WaveHeaderStatus::NoData);
  EXPECT_EQ(far.header.sampleRate, 8000u);
}

TEST(WaveHeader, ReadWaveSampleRateGivesTheRateOrMinusOne) {
  const test::TempDir dir;
  // The fmt body sits after an odd-sized LIST and its fill byte, has two channels and no data
  // chunk follows. Only the rate matters here, and the full 32-bit value must come back unchanged.
  test::writeBytes(dir / "odd.wav", riff({chunk("LIST", Bytes(5, 'x')), chunk("fmt ", format(1, 2, 0xFFFFFFFFu, 16))}));
  EXPECT_EQ(ReadWaveSampleRate(dir / "odd.wav"), 0xFFFFFFFFll) << "after an odd chunk and its fill byte; no data needed";
  test::writeBytes(dir / "empty.wav", {});
  Bytes notWave = wave(1, 1, 16);
  notWave[0] = 'X';
  test::writeBytes(dir / "not.wav", notWave);
  for (const char* name : {"empty.wav", "not.wav", "missing.wav"}) {
    // Each of the empty file, the broken "RIFF" id and the missing file yields -1.
    EXPECT_EQ(ReadWaveSampleRate(dir / name), -1) << name;
  }
}

}  // namespace
}  // namespace vantor::voicegen
