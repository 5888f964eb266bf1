// The voice conversion job with a stand-in codec library: steps, notifications and failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "voicegen/voice_conversion_job.h"
#include "voicegen/voice_package_writer.h"
#include "voicegen/voice_start_address.h"
#include "voice_test_support.h"

namespace vantor::voicegen {
namespace {

using namespace test;
namespace fs = std::filesystem;

const std::string kFakeCodec = std::string(FAKE_CODEC_DIR) + "/libtavo100.so";
const std::string kNoEncoderCodec = std::string(FAKE_CODEC_NOENC_DIR) + "/libtavo100.so";

const char* const kFakeVariables[] = {"FAKE_TAVO_FAIL_AT", "FAKE_TAVO_RESULT", "FAKE_TAVO_NO_OUTPUT_AT",
                                      "FAKE_TAVO_DELAY_MS", "FAKE_TAVO_LOG"};

class VoiceJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kFakeVariables) ::unsetenv(v);
  }
  void TearDown() override {
    for (const char* v : kFakeVariables) ::unsetenv(v);
  }

  // Adds a stand-in WAV file of `size` bytes; the stand-in codec makes size / 4 bytes of it.
  void addWav(const std::string& relative, std::size_t size, int nbit = 4) {
    const std::string path = dir_ / relative;
    writeBytes(path, Bytes(size, 0x55));
    settings_.Waves.push_back({path, 8000, nbit});
  }
  std::string encodedOf(std::size_t i) const { return encodedPathOf(settings_.Waves[i].path); }
  int run(const std::string& codec = kFakeCodec, std::uint32_t start = 0) {
    return RunVoiceConversion(settings_, start, *panel_, codec);
  }
  std::vector<std::string> messages() const { return panel_->messages(); }

  TempDir dir_;
  VoiceJobSettings settings_;
  std::shared_ptr<RecordingPanel> panel_ = std::make_shared<RecordingPanel>();
};

TEST_F(VoiceJobTest, OneFileReportsTheProgressSteps) {
  addWav("a/one.wav", 400);
  ASSERT_EQ(run(), 1);
  EXPECT_TRUE(messages().empty());
  const std::vector<std::string> expected = {"ok off",      "progress 0",   "progress 80", "progress 85",
                                             "progress 90", "progress 100", "finished 1",  "ok on"};
  EXPECT_EQ(panel_->events(), expected);
}

TEST_F(VoiceJobTest, EncodesEachFileInOneLoadAndPacksItBesideTheLastFile) {
  const std::string log = dir_ / "codec.log";
  ::setenv("FAKE_TAVO_LOG", log.c_str(), 1);
  addWav("first/One.WAV", 400, 4);
  addWav("first/two.wav", 804, 3);
  addWav("second/Three.Wav", 40, 4);
  settings_.TempFileClean = false;
  ASSERT_EQ(run(), 1);

  // The argument vector: count 4, the paths unchanged, the encoded file a temporary of its
  // own beside the WAV file (named after its encoded file), a function that takes the codec's
  // failure reports.
  std::istringstream calls(readText(log));
  std::string call;
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::getline(calls, call));
    const fs::path encoded(encodedOf(i));
    const std::string head = "4|Encode|-" + std::to_string(settings_.Waves[i].bits) + "|" + settings_.Waves[i].path + "|" +
                             (encoded.parent_path() / ("." + encoded.filename().string() + ".")).string();
    EXPECT_EQ(call.rfind(head, 0), 0u) << call;
    EXPECT_NE(call.find(".tmp|set|0|null"), std::string::npos) << call;
  }
  // With "Temp file clean" off they are kept under their names.
  EXPECT_EQ(readBytes(dir_ / "first/One.enc"), pattern(100, 37));
  EXPECT_EQ(vantor::test::entriesOf(dir_ / "first"), (std::vector<std::string>{"One.WAV", "One.enc", "two.enc", "two.wav"}));

  // Outputs in the last file's folder only; the stand-in's call numbers run on through the job.
  EXPECT_FALSE(fs::exists(dir_ / "first/TAVO_DATA.HDR"));
  const Bytes p = readBytes(dir_ / "second/TAVO_DATA.HDR");
  Bytes streams = pattern(100, 37);
  append(streams, pattern(201, 74));
  append(streams, pattern(10, 111));
  const std::size_t tableLength = 6 * 3 + 2;
  ASSERT_GE(p.size(), 1024 + tableLength + streams.size());
  EXPECT_EQ(Bytes(p.begin() + 1024 + tableLength, p.begin() + 1024 + tableLength + streams.size()),
            streams);
  EXPECT_EQ(p.size() % 64, 0u);
  EXPECT_TRUE(fs::exists(dir_ / "second/TAVO_DATA.h"));

  const std::vector<std::string> progress = {"progress 0", "progress 26", "progress 53"};
  const auto events = panel_->events();
  EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.begin() + 4), progress);
  EXPECT_EQ(events.size(), 1u + 3 + 4 * 3 + 2);

  // A new job loads the codec afresh: its numbering starts again.
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(readBytes(encodedOf(0)), pattern(100, 37));
}

TEST_F(VoiceJobTest, TempFileCleanDeletesTheEncodedFiles) {
  addWav("a/one.wav", 400);
  addWav("b/two.wav", 400);
  settings_.TempFileClean = true;
  ASSERT_EQ(run(), 1);
  EXPECT_FALSE(fs::exists(encodedOf(0)));
  EXPECT_FALSE(fs::exists(encodedOf(1)));
  EXPECT_TRUE(fs::exists(dir_ / "b/TAVO_DATA.HDR"));
}

TEST_F(VoiceJobTest, EmptyListChangesNothing) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(messages(), std::vector<std::string>{"No Wav Files"});
  EXPECT_TRUE(panel_->events().empty());  // OK keeps its state
}

TEST_F(VoiceJobTest, MissingCodecOrEncoderWritesNothing) {
  addWav("a/one.wav", 400);
  for (const std::string& codec : {dir_ / "nowhere/libtavo100.so", kNoEncoderCodec}) {
    RecordingPanel panel;
    EXPECT_EQ(RunVoiceConversion(settings_, 0, panel, codec), 0);
    EXPECT_EQ(panel.messages(), std::vector<std::string>{"TAVO Encoder does not exist!"});
    EXPECT_EQ(panel.events(), std::vector<std::string>{"ok off"});  // OK stays disabled
    EXPECT_FALSE(fs::exists(encodedOf(0)));
    EXPECT_FALSE(fs::exists(dir_ / "a/TAVO_DATA.HDR"));
  }
}

TEST_F(VoiceJobTest, CodecFailureOnTheThirdOfFiveFiles) {
  ::setenv("FAKE_TAVO_FAIL_AT", "3", 1);
  ::setenv("FAKE_TAVO_RESULT", "-7", 1);
  for (int i = 0; i < 5; ++i) addWav("a/f" + std::to_string(i) + ".wav", 400);
  EXPECT_EQ(run(), 0);
  // The job's own words first, then the file and the codec's reason (this stand-in gives none).
  EXPECT_EQ(messages(), std::vector<std::string>{"Internal Error; -7\n" + (dir_ / "a/f2.wav") +
                                                 ": the codec gave no reason"});
  // The encoded files made so far went with the job: only the WAV files are left.
  EXPECT_EQ(vantor::test::entriesOf(dir_ / "a"),
            (std::vector<std::string>{"f0.wav", "f1.wav", "f2.wav", "f3.wav", "f4.wav"}));
  EXPECT_EQ(panel_->events(), (std::vector<std::string>{"ok off", "progress 0", "progress 16"}));
}

TEST_F(VoiceJobTest, OutputsThatCannotBeCreated) {
  addWav("a/one.wav", 400);
  settings_.TempFileClean = true;
  settings_.OutputName = "missing_folder/TAVO_DATA.HDR";
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(messages(), std::vector<std::string>{"Tmp File could not be opened !\nCould not create \"" +
                                                 (dir_ / "a/missing_folder/TAVO_DATA.HDR") +
                                                 "\": No such file or directory"});
  EXPECT_EQ(vantor::test::entriesOf(dir_ / "a"), std::vector<std::string>{"one.wav"});

  // Names that cannot take an output are refused before anything is encoded or written: the
  // table's name is a folder, the package's name links to a device.
  fs::create_directories(dir_ / "a/TAVO_DATA.h");
  settings_.OutputName = "TAVO_DATA.HDR";
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(messages().back(), "The C source table \"" + (dir_ / "a/TAVO_DATA.h") + "\" is a folder.\nNothing was written.");
  fs::remove(dir_ / "a/TAVO_DATA.h");
  fs::create_symlink("/dev/full", dir_ / "a/TAVO_DATA.HDR");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(messages().back(), "The voice data package \"" + (dir_ / "a/TAVO_DATA.HDR") +
                                   "\" exists and is not a regular file.\nNothing was written.");
  EXPECT_EQ(vantor::test::entriesOf(dir_ / "a"), (std::vector<std::string>{"TAVO_DATA.HDR", "one.wav"}));
  for (const std::string& event : panel_->events()) EXPECT_EQ(event.rfind("finished", 0), std::string::npos);
}

TEST_F(VoiceJobTest, EncodedFileMissingAfterTheCodecCall) {
  ::setenv("FAKE_TAVO_NO_OUTPUT_AT", "2", 1);
  addWav("a/one.wav", 400);
  addWav("a/two.wav", 400);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(messages().size(), 1u);
  const std::string head = "Tmp File could not be opened !\nThe encoded file of " + (dir_ / "a/two.wav") + " cannot be read: ";
  EXPECT_EQ(messages()[0].rfind(head, 0), 0u) << messages()[0];
  EXPECT_NE(messages()[0].find(": No such file or directory"), std::string::npos) << messages()[0];
  // Found before either output was begun: nothing is left but the WAV files.
  EXPECT_EQ(vantor::test::entriesOf(dir_ / "a"), (std::vector<std::string>{"one.wav", "two.wav"}));
}

TEST_F(VoiceJobTest, WorkerRefusesASecondJobAndKeepsItsOwnCopyOfTheSettings) {
  ::setenv("FAKE_TAVO_DELAY_MS", "300", 1);
  addWav("a/one.wav", 400);
  VoiceConversionJob job(panel_, kFakeCodec);
  ASSERT_TRUE(job.startWithAddressText(settings_, "0x1000"));
  // The panel changes the radios and refills the list while the job runs.
  settings_.FlashNand = true;
  settings_.PortUart = true;
  settings_.Waves.push_back({dir_ / "a/other.wav", 8000, 4});
  EXPECT_TRUE(job.running());
  EXPECT_FALSE(job.start(settings_, 0));
  EXPECT_EQ(job.wait(), 1);
  EXPECT_FALSE(job.running());
  EXPECT_EQ(panel_->messages(), std::vector<std::string>{kJobRunningMessage});

  const Bytes p = readBytes(dir_ / "a/TAVO_DATA.HDR");
  ASSERT_GE(p.size(), 15u);
  EXPECT_EQ(p[1], 1);  // USB
  EXPECT_EQ(p[2], 2);  // Serial
  EXPECT_EQ(p[4], 0x10);
  EXPECT_EQ(p[1024], 1);  // one file

  EXPECT_FALSE(job.startWithAddressText(settings_, "xyz"));
  EXPECT_EQ(panel_->messages().back(), voiceAddressMessage("xyz"));
}

}  // namespace
}  // namespace vantor::voicegen
