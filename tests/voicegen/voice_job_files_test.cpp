// The files of a voice job: each row its own encoded stream (also when names clash), outputs
// that would overwrite an input or each other refused by name, an absolute output name,
// addresses past the 3-byte fields refused before anything is written, and names the C source
// table would not compile with pointed out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "voicegen/voice_conversion_job.h"
#include "voicegen/voice_package.h"
#include "voicegen/voice_package_writer.h"
#include "voice_test_support.h"

namespace vantor::voicegen {
namespace {

using namespace test;
namespace fs = std::filesystem;

const std::string kFakeCodec = std::string(FAKE_CODEC_DIR) + "/libtavo100.so";

class VoiceJobFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("FAKE_TAVO_OUTPUT_BYTES");
  }

  // A stand-in WAV file of `size` bytes (the stand-in codec makes size / 4 bytes of it, whose
  // values depend on the call's number in the job).
  std::string addWav(const std::string& relative, std::size_t size) {
    const std::string path = dir_ / relative;
    if (!fs::exists(path)) writeBytes(path, Bytes(size, 0x55));
    settings_.Waves.push_back({path, 8000, 4});
    return path;
  }
  int run() { return RunVoiceConversion(settings_, 0, *panel_, kFakeCodec); }
  // The streams the package holds, one per row, as its position table places them (Serial).
  std::vector<Bytes> streams(const std::string& package) const {
    const Bytes p = readBytes(package);
    std::vector<Bytes> out;
    const std::size_t n = p.at(1024);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* e = p.data() + 1024 + 1 + 6 * i;
      const std::size_t address = static_cast<std::size_t>(e[0] << 16 | e[1] << 8 | e[2]);
      const std::size_t size = static_cast<std::size_t>(e[3] << 16 | e[4] << 8 | e[5]) + 1;
      out.emplace_back(p.begin() + static_cast<long>(1024 + address), p.begin() + static_cast<long>(1024 + address + size));
    }
    return out;
  }
  std::vector<std::string> messages() const { return panel_->messages(); }

  TempDir dir_;
  VoiceJobSettings settings_;
  std::shared_ptr<RecordingPanel> panel_ = std::make_shared<RecordingPanel>();
};

// Ding.wav and Ding.WAV (different recordings) both name Ding.enc; the same WAV twice names its
// .enc twice. Every row keeps its own stream, with "Temp file clean" ticked or not.
TEST_F(VoiceJobFiles, RowsWhoseEncodedNamesClashKeepTheirOwnStreams) {
  for (const int clean : {1, 0}) {
    SCOPED_TRACE(clean ? "Temp file clean" : "encoded files kept");
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    settings_ = VoiceJobSettings{};
    settings_.TempFileClean = clean;
    addWav("snd/Ding.wav", 400);
    addWav("snd/Ding.WAV", 800);
    addWav("snd/tone.wav", 40);
    addWav("snd/tone.wav", 40);
    ASSERT_EQ(run(), 1) << (messages().empty() ? "" : messages().back());
    // Calls 1 to 4 of the stand-in: 100, 200, 10 and 10 bytes.
    EXPECT_EQ(streams(dir_ / "snd/TAVO_DATA.HDR"),
              (std::vector<Bytes>{pattern(100, 37), pattern(200, 74), pattern(10, 111), pattern(10, 148)}));
    const std::vector<std::string> kept = {"Ding.2.enc", "Ding.WAV", "Ding.enc", "Ding.wav", "TAVO_DATA.HDR",
                                           "TAVO_DATA.h", "tone.4.enc", "tone.enc", "tone.wav"};
    const std::vector<std::string> cleaned = {"Ding.WAV", "Ding.wav", "TAVO_DATA.HDR", "TAVO_DATA.h", "tone.wav"};
    EXPECT_EQ(vantor::test::entriesOf(dir_ / "snd"), clean ? cleaned : kept);
    if (!clean) {
      EXPECT_EQ(readBytes(dir_ / "snd/Ding.enc"), pattern(100, 37));
      EXPECT_EQ(readBytes(dir_ / "snd/Ding.2.enc"), pattern(200, 74));
    }
  }
  EXPECT_EQ(keptEncodedPaths({"/a/Ding.wav", "/a/Ding.WAV", "/a/x.wav", "/a/x.wav"}),
            (std::vector<std::string>{"/a/Ding.enc", "/a/Ding.2.enc", "/a/x.enc", "/a/x.4.enc"}));
  // The numbered name may itself be taken by an earlier row: the next free number serves.
  EXPECT_EQ(keptEncodedPaths({"/a/A.3.wav", "/a/A.wav", "/a/A.WAV"}),
            (std::vector<std::string>{"/a/A.3.enc", "/a/A.enc", "/a/A.4.enc"}));
}

// Duplicate enumeration names and names that are no C identifiers are a warning naming the
// files; the job goes on.
TEST_F(VoiceJobFiles, NamesTheTableWouldNotCompileWithAreAWarning) {
  addWav("snd/Ding.wav", 40);
  addWav("snd/Ding.WAV", 40);
  addWav("snd/h\xc3\xa9llo w\xc3\xb6rld-1.wav", 40);
  addWav("snd/2nd.wav", 40);
  addWav("snd/fine_name.wav", 40);
  ASSERT_EQ(run(), 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0],
            "Warning: the C source table will not compile as it is:\n"
            "\"DING\" names both " + (dir_ / "snd/Ding.wav") + " and " + (dir_ / "snd/Ding.WAV") + ".\n"
            "\"H\xc3\xa9LLO W\xc3\xb6RLD-1\" (" + (dir_ / "snd/h\xc3\xa9llo w\xc3\xb6rld-1.wav") + ") is not a valid C name.\n"
            "\"2ND\" (" + (dir_ / "snd/2nd.wav") + ") is not a valid C name.\n"
            "Rename the WAV files (letters, digits and '_', not starting with a digit) to make it compile.");
  EXPECT_TRUE(fs::exists(dir_ / "snd/TAVO_DATA.HDR"));
  EXPECT_EQ(voiceTitleWarning({"/a/ONE.wav", "/b/two_2.wav"}), "");
}

// No output may be a WAV file of the job or the other output, by name or through a link, and a
// WAV that is no regular file is refused by name without being opened (a FIFO would block).
TEST_F(VoiceJobFiles, OutputsThatWouldOverwriteAnInputOrEachOtherAreRefused) {
  const std::string good = addWav("snd/good.wav", 400);
  const Bytes goodBytes = readBytes(good);
  fs::create_symlink(good, dir_ / "snd/link.hdr");
  const struct {
    const char* output;
    std::string message;
  } cases[] = {
      {"good.wav", "The voice data package \"" + good + "\" would overwrite the WAV file \"" + good + "\"."},
      {"pkg.h", "The voice data package \"" + (dir_ / "snd/pkg.h") + "\" and the C source table \"" +
                    (dir_ / "snd/pkg.h") + "\" are the same file; one would overwrite the other."},
      {"link.hdr", "The voice data package \"" + (dir_ / "snd/link.hdr") + "\" would overwrite the WAV file \"" +
                       good + "\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    settings_.OutputName = c.output;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(messages().back(), c.message + "\nNothing was written.");
  }
  // A kept encoded file may not overwrite a WAV file either: a WAV named like another's .enc.
  settings_.OutputName = "TAVO_DATA.HDR";
  settings_.TempFileClean = false;
  addWav("snd/good.enc", 400);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(messages().back(), "The encoded file \"" + (dir_ / "snd/good.enc") + "\" would overwrite the WAV file \"" +
                                   (dir_ / "snd/good.enc") + "\".\nNothing was written.");
  EXPECT_EQ(readBytes(good), goodBytes);

  // A FIFO as a WAV file.
  settings_ = VoiceJobSettings{};
  ASSERT_EQ(::mkfifo((dir_ / "snd/pipe.wav").c_str(), 0644), 0);
  addWav("snd/pipe.wav", 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(messages().back(), "The WAV file cannot be read: " + (dir_ / "snd/pipe.wav") +
                                   ": it is a named pipe (FIFO), not a regular file");
  EXPECT_EQ(vantor::test::entriesOf(dir_ / "snd"),
            (std::vector<std::string>{"good.enc", "good.wav", "link.hdr", "pipe.wav"}));
}

// "Output file name:" may be an absolute path; a relative one is taken in the last WAV's folder.
TEST_F(VoiceJobFiles, AnAbsoluteOutputNameIsTakenAsItIs) {
  addWav("snd/one.wav", 400);
  fs::create_directories(dir_ / "out");
  settings_.OutputName = dir_ / "out/Voice.HDR";
  ASSERT_EQ(run(), 1) << (messages().empty() ? "" : messages().back());
  EXPECT_TRUE(fs::exists(dir_ / "out/Voice.HDR"));
  EXPECT_TRUE(fs::exists(dir_ / "out/Voice.h"));
  EXPECT_EQ(vantor::test::entriesOf(dir_ / "snd"), std::vector<std::string>{"one.wav"});
  const VoiceOutputPaths relative = voiceOutputPaths("/snd/x.wav", "sub/P.HDR");
  EXPECT_EQ(relative.package, "/snd/sub/P.HDR");
  EXPECT_EQ(relative.table, "/snd/sub/P.h");
}

// The position table and FilePos hold 3-byte addresses (sectors with NAND): a package whose
// data would reach past them is refused before anything is written, naming the first file that
// does not fit and the limit; one that ends exactly at the limit is written.
TEST_F(VoiceJobFiles, AddressesPastThreeBytesAreRefusedNamingTheFirstFileThatDoesNotFit) {
  addWav("snd/a.wav", 4000);  // 1000 bytes each
  addWav("snd/b.wav", 4000);
  addWav("snd/c.wav", 4000);
  const std::uint32_t table = 6 * 3 + 2;
  const std::uint32_t fits = 0x1000000 - table - 3000;  // the last byte at 0xFFFFFF
  const Bytes previous = {'o', 'l', 'd'};
  writeBytes(dir_ / "snd/TAVO_DATA.HDR", previous);

  EXPECT_EQ(RunVoiceConversion(settings_, fits + 1, *panel_, kFakeCodec), 0);
  EXPECT_EQ(messages().back(),
            "The voice data package does not fit the device's 3-byte addresses: c.wav (file 3 of 3, " +
                (dir_ / "snd/c.wav") +
                ") would end at address 0x1000000, past the limit 0xffffff.\n"
                "Nothing was written. Leave files out or choose a lower start address.");
  EXPECT_EQ(readBytes(dir_ / "snd/TAVO_DATA.HDR"), previous);
  EXPECT_EQ(vantor::test::entriesOf(dir_ / "snd"),
            (std::vector<std::string>{"TAVO_DATA.HDR", "a.wav", "b.wav", "c.wav"}));

  // A start above 24 bits: the first file does not fit.
  EXPECT_EQ(RunVoiceConversion(settings_, 0x1234567, *panel_, kFakeCodec), 0);
  EXPECT_NE(messages().back().find("a.wav (file 1 of 3"), std::string::npos) << messages().back();
  EXPECT_NE(messages().back().find("would start at address 0x123457b"), std::string::npos) << messages().back();

  ASSERT_EQ(RunVoiceConversion(settings_, fits, *panel_, kFakeCodec), 1);
  const Bytes p = readBytes(dir_ / "snd/TAVO_DATA.HDR");
  EXPECT_EQ(Bytes(p.begin() + 1024 + 13, p.begin() + 1024 + 19), (Bytes{0xFF, 0xFC, 0x18, 0x00, 0x03, 0xE7}));

  // NAND counts sectors: from the highest start, 4 GB of data end at sector 0xFFFFFF; a file
  // after them would start past it.
  VoicePackageOptions nand;
  nand.nand = true;
  nand.start = 0xFFFFFE00;  // the table fills sector 0x7FFFFF, data from 0x800000
  const std::uint64_t fourGigabytes = 0x800000ull * 512;
  EXPECT_FALSE(findVoiceOverflow({fourGigabytes}, nand).has_value());
  const auto overflow = findVoiceOverflow({fourGigabytes, 1}, nand);
  ASSERT_TRUE(overflow.has_value());
  EXPECT_EQ(overflow->file, 1u);
  EXPECT_EQ(overflow->value, 0x1000001u);  // the table's sector number: first sector plus one
  EXPECT_FALSE(overflow->end);
}

}  // namespace
}  // namespace vantor::voicegen
