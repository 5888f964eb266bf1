// vantor inspect on packages that vantor voice and vantor image made from real files: the voice
// streams come back through the codec's Decoder as WAV files, the pictures as PNG files, and bad
// files are reported, not crashed on.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>

#include "codec/codec_library.h"
#include "imagegen/image_record.h"
#include "tests/install/run_program.h"
#include "tests/support/test_files.h"

namespace vantor::inspect::testing {
namespace {

namespace fs = std::filesystem;
using vantor::test::readBytes;
// VANTOR_BIN_DIR comes from the build; each run goes through a shell that first changes into the
// test's temporary directory.
const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";


// The 16-bit samples of a mono PCM WAV file (the first channel of a stereo one).
std::vector<std::int16_t> wavSamples(const std::string& path, std::uint32_t* rate = nullptr) {
  // Walks the RIFF chunks from byte 12, past the RIFF header and WAVE tag, reading each chunk's
  // four-byte id and little-endian size.
  const auto b = readBytes(path);
  std::size_t at = 12;
  int channels = 1;
  while (at + 8 <= b.size()) {
    const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at) + 4);
    const std::uint32_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | static_cast<std::uint32_t>(b[at + 7]) << 24;
    if (id == "fmt ") {
      // The channel count is at offset 2 of the fmt body and the rate at offset 4, of which only
      // the low three bytes are read.
      channels = b[at + 10];
      if (rate != nullptr) *rate = b[at + 12] | b[at + 13] << 8 | b[at + 14] << 16;
    }
    if (id == "data") {
      std::vector<std::int16_t> samples;
      // Steps over 2 * channels bytes, so only the first channel's sample of each frame is kept;
      // the loop stops at the chunk end or the file end, whichever comes first.
      for (std::size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < b.size(); i += 2 * channels) {
        samples.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
      }
      return samples;
    }
    // A chunk of odd size is followed by one pad byte, hence the size & 1.
    at += 8 + size + (size & 1);
  }
  return {};
}

double snrDb(const std::vector<std::int16_t>& source, const std::vector<std::int16_t>& decoded) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < std::min(source.size(), decoded.size()); ++i) {
    signal += double(source[i]) * source[i];
    noise += (double(source[i]) - decoded[i]) * (double(source[i]) - decoded[i]);
  }
  // Only the common prefix of the two lists counts, and noise is held at 1.0 or more, so identical
  // signals give a finite ratio rather than a division by zero.
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

class InspectCommand : public ::testing::Test {
 protected:
  test::ProgramRun run(const std::string& arguments) {
    // Running inside dir_ puts outputs such as TAVO_DATA.HDR and out/ in the temporary directory.
    return test::runProgram("cd " + dir_.path().string() + " && " + kVantor + " " + arguments, dir_.path().string());
  }
  std::string path(const std::string& name) const { return dir_ / name; }
  test::TempDir dir_;
};

TEST_F(InspectCommand, VoicePackageExtractsToWavFilesDecodedInOneLoad) {
  // Two spoken phrases at two rates, coded with 4 and 3 bits per code.
  ASSERT_EQ(std::system(("espeak-ng -w " + path("s1.wav") + " 'Turn left in two hundred metres' && "
                         "espeak-ng -w " + path("s2.wav") + " 'You have reached your destination' && "
                         "sox " + path("s1.wav") + " -r 8000 " + path("left.wav") + " && "
                         "sox " + path("s2.wav") + " -r 16000 " + path("arrive.wav")).c_str()),
            0);
  // The :3 suffix gives arrive.wav 3 bits per code, while left.wav takes 4, matching the -3 and -4
  // given to the decoder below; --keep-temp leaves the .enc files on disk for that decoding.
  test::ProgramRun made = run("voice --keep-temp left.wav arrive.wav:3");
  ASSERT_EQ(made.status, 0) << made.err;
  std::string encLeft, encArrive;  // the encoded files the job kept beside the WAV files
  // The directory is searched recursively because the test does not fix where the kept .enc files
  // go.
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path().string())) {
    if (entry.path().filename() == "left.enc") encLeft = entry.path().string();
    if (entry.path().filename() == "arrive.enc") encArrive = entry.path().string();
  }
  ASSERT_FALSE(encLeft.empty());
  ASSERT_FALSE(encArrive.empty());

  const test::ProgramRun inspected = run("inspect TAVO_DATA.HDR --extract out");
  ASSERT_EQ(inspected.status, 0) << inspected.out << inspected.err;
  EXPECT_NE(inspected.out.find("-> flash memory: Serial"), std::string::npos) << inspected.out;
  EXPECT_NE(inspected.out.find("voice data package, table TAVO_DATA.h: 2 files"), std::string::npos) << inspected.out;
  EXPECT_EQ(inspected.out.find("decoding..."), std::string::npos) << "the codec's chatter stays out of the report";

  // What the codec gives for the two streams, decoded in package order within one load.
  std::string error;
  // Decoding with the shared library directly gives reference samples that the extracted WAV files
  // must match byte for byte.
  auto codec = codec::CodecLibrary::load(error, std::string(VANTOR_LIB_DIR) + "/libtavo100.so");
  ASSERT_TRUE(codec) << error;
  ASSERT_EQ(codec->decode("-4", encLeft, path("left.raw")), 0);
  ASSERT_EQ(codec->decode("-3", encArrive, path("arrive.raw")), 0);

  struct Expect {
    const char* extracted;
    const char* source;
    const std::string& encoded;
    const char* raw;
    int bits;
    std::uint32_t rate;
    double minimumSnr;
  } expects[] = {{"out/LEFT.wav", "left.wav", encLeft, "left.raw", 4, 8000, 12.0},
                 {"out/ARRIVE.wav", "arrive.wav", encArrive, "arrive.raw", 3, 16000, 6.0}};
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.extracted);
    std::uint32_t rate = 0;
    const auto samples = wavSamples(path(e.extracted), &rate);
    EXPECT_EQ(rate, e.rate);
    // Each code takes bits bits, so an encoded file of n bytes yields n * 8 / bits samples; for
    // example, 1000 bytes at 3 bits give 2666.
    EXPECT_EQ(samples.size(), fs::file_size(e.encoded) * 8 / e.bits);
    const auto raw = readBytes(path(e.raw));
    // The raw file holds two bytes per 16-bit sample, so its size must be twice the sample count
    // before the byte comparison.
    ASSERT_EQ(raw.size(), samples.size() * 2);
    EXPECT_EQ(std::memcmp(raw.data(), samples.data(), raw.size()), 0) << "the codec's own decoding, sample for sample";
    const auto source = wavSamples(path(e.source));
    const double snr = snrDb(source, samples);
    std::cout << e.extracted << ": " << samples.size() << " samples, SNR against the source " << snr << " dB\n";
    // RecordProperty adds the ratio to gtest's XML report, so it can be followed between runs.
    RecordProperty(std::string("snr_db_") + e.source, std::to_string(snr));
    // The 3-bit stream gets a lower floor than the 4-bit one, 6 dB against 12.
    EXPECT_GT(snr, e.minimumSnr);
  }
}

// A 24-bit BMP, stored bottom-up, from RGB triples row by row from the top.
void writeBmp(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  // Each BMP row is padded to a multiple of four bytes: a width of 37 gives 111 bytes, stored in
  // 112.
  const int stride = (width * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> b(54 + static_cast<std::size_t>(stride) * height, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  // File size at offset 2, pixel-data offset 54 at 10 and info-header size 40 at 14, then width
  // and height; a positive height means the rows are stored bottom-up.
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  // One plane and 24 bits per pixel; compression and the other fields stay zero from the vector's
  // initial fill.
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < height; ++y) {
    // The top row, y = 0, goes into the last stored row.
    std::uint8_t* row = b.data() + 54 + static_cast<std::size_t>(stride) * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
      // Stored pixel order is blue, green, red.
      row[3 * x] = p[2];
      row[3 * x + 1] = p[1];
      row[3 * x + 2] = p[0];
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST_F(InspectCommand, ImagePackageExtractsToPngFilesOfTheQuantisedPictures) {
  struct Source {
    const char* name;
    int width, height;
    std::vector<std::uint8_t> rgb;
  };
  // The random noise gives many short runs, while bands is 255 wide, the widest a one-byte width
  // field holds, with colour changing along each row.
  std::vector<Source> sources = {{"noise", 37, 23, {}}, {"bands", 255, 4, {}}};
  std::mt19937 random(7);
  for (int i = 0; i < 37 * 23 * 3; ++i) sources[0].rgb.push_back(static_cast<std::uint8_t>(random()));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 255; ++x) sources[1].rgb.insert(sources[1].rgb.end(), {std::uint8_t(x), std::uint8_t(y * 60), 200});
  }
  std::string names;
  for (const Source& s : sources) {
    writeBmp(path(std::string(s.name) + ".bmp"), s.width, s.height, s.rgb);
    names += std::string(" ") + s.name + ".bmp";
  }
  const test::ProgramRun made = run("image --output pics.hdr" + names);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const test::ProgramRun inspected = run("inspect pics.hdr --extract out");
  ASSERT_EQ(inspected.status, 0) << inspected.out << inspected.err;
  EXPECT_NE(inspected.out.find("image data package, table pics.h: 2 pictures"), std::string::npos) << inspected.out;

  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    const QImage png(QString::fromStdString(path(std::string("out/") + s.name + ".png")), "PNG");
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.width(), s.width);
    ASSERT_EQ(png.height(), s.height);
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        const std::uint8_t* p = s.rgb.data() + 3 * (static_cast<std::size_t>(y) * s.width + x);
        // The source pixel is reduced to 5-6-5 and widened back as the preview does, so the PNG
        // must equal that quantised colour exactly, not the source.
        const imagegen::Rgb8 want = imagegen::previewColour(imagegen::rgb565(p[0], p[1], p[2]));
        const QRgb got = png.pixel(x, y);
        ASSERT_EQ(qRed(got), want.red) << x << "," << y;
        ASSERT_EQ(qGreen(got), want.green) << x << "," << y;
        ASSERT_EQ(qBlue(got), want.blue) << x << "," << y;
      }
    }
  }
}

TEST_F(InspectCommand, BadFilesAreReportedWithTheirOffset) {
  std::vector<std::uint8_t> image(100, 0x5A);
  std::ofstream(path("fw.bin"), std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 100);
  // Wraps the 100-byte payload; the checks below depend on the 1152-byte result, which the note
  // splits as 1024 + 128.
  ASSERT_EQ(run("hdrgen -N fw.bin").status, 0);  // fw.hdr: 1024 + 128 bytes
  const auto good = readBytes(path("fw.hdr"));
  ASSERT_EQ(good.size(), 1152u);

  auto write = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
    std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
  };
  // Cut at 1100 bytes, so the payload ends 76 bytes past 1024 instead of 128.
  write("cut.hdr", {good.begin(), good.begin() + 1100});
  auto lying = good;
  // Byte 8 set to 0x10 makes the size read 4224 while the block count at offset 11 still says 2,
  // where 4224 in blocks of 64 would give 66.
  lying[8] = 0x10;  // size 4096 + 128
  write("lying.hdr", lying);
  // Two bytes only, far short of the 15 that a header record needs.
  write("tiny.hdr", {'$', 1});

  const test::ProgramRun r = run("inspect fw.hdr cut.hdr lying.hdr tiny.hdr");
  // Status 1 when any listed file has a problem, even though fw.hdr reads correctly.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("fw.hdr\n-> port: USB\n-> flash memory: e-flash"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("problem at offset 1100: the size field says 128 bytes, but the payload on disk ends after 76"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("problem at offset 11: block count 2, but 4224 bytes in blocks of 64 give 66"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("problem at offset 1152: the size field says 4224 bytes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("problem at offset 2: the file holds 2 bytes; a header record needs 15"), std::string::npos)
      << r.out;

  EXPECT_EQ(run("inspect fw.hdr").status, 0);
  // No file at all, or --table with two packages, is a usage error with status 2; a missing file
  // gives status 1, like a bad one.
  EXPECT_EQ(run("inspect").status, 2);
  EXPECT_EQ(run("inspect --table x.h a.hdr b.hdr").status, 2);
  EXPECT_EQ(run("inspect missing.hdr").status, 1);
}

}  // namespace
}  // namespace vantor::inspect::testing
