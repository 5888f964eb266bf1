// A voice job that does not end well leaves nothing partial: a write failing at any byte, a
// SIGINT or SIGTERM while the command works, a full disk, and two jobs writing the same outputs
// at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "common/output_fault.h"
#include "voicegen/voice_conversion_job.h"
#include "voice_test_support.h"
#include "tests/support/child_process.h"

namespace vantor::voicegen {
namespace {

using namespace test;
namespace fs = std::filesystem;
using vantor::test::ChildOptions;
using vantor::test::ChildProcess;
using vantor::test::entriesOf;
using vantor::test::temporariesIn;

const std::string kFakeCodec = std::string(FAKE_CODEC_DIR) + "/libtavo100.so";
const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

// A mono 16-bit 8 kHz WAV file of `bytes` bytes in all (the command reads its header).
Bytes wavFile(std::size_t bytes) {
  Bytes b(bytes, 0x11);
  const auto put32 = [&b](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const char* ids[] = {"RIFF", "WAVE", "fmt ", "data"};
  const std::size_t at[] = {0, 8, 12, 36};
  for (int i = 0; i < 4; ++i) std::copy(ids[i], ids[i] + 4, b.begin() + static_cast<long>(at[i]));
  put32(4, static_cast<std::uint32_t>(bytes - 8));
  put32(16, 16);
  put32(20, 1 | 1 << 16);  // PCM, mono
  put32(24, 8000);
  put32(28, 16000);
  put32(32, 2 | 16 << 16);  // block align 2, 16 bits
  put32(40, static_cast<std::uint32_t>(bytes - 44));
  return b;
}

class VoiceInterrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("FAKE_TAVO_OUTPUT_BYTES");
  }

  void addWav(const std::string& name, std::size_t size) {
    const std::string path = dir_ / ("snd/" + name);
    writeBytes(path, Bytes(size, 0x55));
    settings_.Waves.push_back({path, 8000, 4});
  }

  TempDir dir_;
  VoiceJobSettings settings_;
};

// Interrupted at each step of its writing (the fault seam fails the write that reaches byte
// N): the job fails naming the file and the reason, the earlier package and table are as they
// were, no encoded file is kept, no temporary is left.
TEST_F(VoiceInterrupt, AWriteFailingAtAnyByteLeavesTheEarlierPackage) {
  addWav("one.wav", 2000);
  addWav("two.wav", 6000);
  const Bytes oldPackage = {'o', 'l', 'd'};
  const Bytes oldTable = {'o', 'l', 'd', '.', 'h'};
  const auto resetOutputs = [&] {
    writeBytes(dir_ / "snd/TAVO_DATA.HDR", oldPackage);
    writeBytes(dir_ / "snd/TAVO_DATA.h", oldTable);
  };
  const std::vector<std::string> before = {"TAVO_DATA.HDR", "TAVO_DATA.h", "one.wav", "two.wav"};
  for (const int nand : {0, 1}) {
    settings_.FlashNand = nand;
    settings_.TempFileClean = false;  // a kept encoded file must not appear either
    resetOutputs();
    std::uint64_t total = 0;
    {
      RecordingPanel boxes;
      const common::ScopedWriteFault counting;
      ASSERT_EQ(RunVoiceConversion(settings_, 0x1000, boxes, kFakeCodec), 1);
      total = counting.bytesWritten();
    }
    const std::uint64_t package = fs::file_size(dir_ / "snd/TAVO_DATA.HDR");
    for (const char* name : {"one.enc", "two.enc"}) fs::remove(dir_ / ("snd/" + std::string(name)));
    for (std::uint64_t n = 0; n < total; n += n < 1100 || total - n < 40 ? 13 : 211) {
      SCOPED_TRACE((nand ? "NAND, byte " : "Serial, byte ") + std::to_string(n));
      resetOutputs();
      RecordingPanel boxes;
      const common::ScopedWriteFault fault(n);
      EXPECT_EQ(RunVoiceConversion(settings_, 0x1000, boxes, kFakeCodec), 0);
      ASSERT_EQ(boxes.messages().size(), 1u);
      // The table is written alongside the package; whichever failed is named.
      const std::string text = boxes.messages()[0];
      EXPECT_TRUE(text == "Could not write \"" + (dir_ / "snd/TAVO_DATA.HDR") +
                              "\": No space left on device\nThe voice data package was not made." ||
                  text == "Could not write \"" + (dir_ / "snd/TAVO_DATA.h") +
                              "\": No space left on device\nThe voice data package was not made.")
          << text;
      EXPECT_EQ(readBytes(dir_ / "snd/TAVO_DATA.HDR"), oldPackage);
      EXPECT_EQ(readBytes(dir_ / "snd/TAVO_DATA.h"), oldTable);
      EXPECT_EQ(entriesOf(dir_ / "snd"), before);
    }
    EXPECT_GT(total, package);
  }
}

// SIGINT or SIGTERM while `vantor voice` encodes or writes the package: the command ends by
// that signal, says so, and leaves the folder as it was (an earlier package included).
TEST_F(VoiceInterrupt, ASignalWhileTheCommandWorksLeavesTheFolderAsItWas) {
  fs::create_directories(dir_ / "snd");
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) writeBytes(dir_ / (std::string("snd/") + name), wavFile(400));
  const Bytes previous = {'o', 'l', 'd'};
  writeBytes(dir_ / "snd/voice.hdr", previous);
  const std::vector<std::string> before = entriesOf(dir_ / "snd");
  struct Phase {
    const char* name;
    std::vector<std::string> env;
    std::string temporary;  // the signal goes once a temporary of this name appears
  } phases[] = {
      // Each call of the stand-in codec takes 300 ms: the signal comes while the second encodes.
      {"encoding", {"FAKE_TAVO_DELAY_MS=300"}, ".b.enc."},
      // 3 x 8 MB streams (NAND holds them): the package is being copied together.
      {"writing the package", {"FAKE_TAVO_OUTPUT_BYTES=8388608"}, ".voice.hdr."},
  };
  for (const Phase& phase : phases) {
    for (const int sig : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(phase.name) + (sig == SIGINT ? ", SIGINT" : ", SIGTERM"));
      // On a busy machine the signal may come only once the job is done; then it is tried again.
      bool stopped = false;
      for (int attempt = 0; attempt < 3 && !stopped; ++attempt) {
        ChildOptions options;
        options.folder = dir_.path().string();
        options.env = phase.env;
        options.env.push_back(std::string("LD_LIBRARY_PATH=") + FAKE_CODEC_DIR);
        ChildProcess voice({kVantor, "voice", "--flash", "nand", "--output", "voice.hdr", "snd/a.wav", "snd/b.wav",
                            "snd/c.wav"},
                           options);
        const bool caught = vantor::test::pollUntil(
            [&] {
              for (const std::string& t : temporariesIn(dir_ / "snd")) {
                if (t.rfind(phase.temporary, 0) == 0) return true;
              }
              return false;
            },
            std::chrono::seconds(30));
        ASSERT_TRUE(caught) << "no " << phase.temporary << " temporary appeared: " << voice.err();
        voice.signal(sig);
        ASSERT_TRUE(voice.wait());
        if (voice.exitedWith(0)) {  // too late: the job had finished
          fs::remove(dir_ / "snd/voice.h");
          writeBytes(dir_ / "snd/voice.hdr", previous);
          continue;
        }
        stopped = true;
        EXPECT_TRUE(voice.killedBy(sig)) << voice.err();
        EXPECT_NE(voice.err().find("vantor voice: stopped; nothing was written"), std::string::npos) << voice.err();
        EXPECT_EQ(entriesOf(dir_ / "snd"), before);
        EXPECT_EQ(readBytes(dir_ / "snd/voice.hdr"), previous);
      }
      EXPECT_TRUE(stopped) << "the signal never came while the job worked";
    }
  }
}

// A full disk while the codec writes an encoded file, and while the package is written: the
// message names the file and the reason; nothing is left.
TEST_F(VoiceInterrupt, AFullDiskLeavesNothingPartial) {
  fs::create_directories(dir_ / "snd");
  const std::string make = "cd '" + (dir_ / "snd") + "' && sox -n -r 8000 -b 16 -c 1 long.wav synth 2 sine 440";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const struct {
    long long limit;
    std::string message;
  } cases[] = {
      // 2 s at 8 kHz make 8000 bytes of 4-bit codes.
      // The codec's temporary is gone: the encoded file it stood for is named, and why.
      {4000, "Internal Error; -1\n" + (dir_ / "snd/long.wav") + ": Could not write \"" + (dir_ / "snd/long.enc") +
                 "\": File too large\nThe voice data package was not made."},
      {8500, "Could not write \"" + (dir_ / "snd/TAVO_DATA.HDR") + "\": File too large\n"
             "The voice data package was not made."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    ChildOptions options;
    options.folder = dir_.path().string();
    options.fileSizeLimit = c.limit;
    ChildProcess voice({kVantor, "voice", "snd/long.wav"}, options);
    ASSERT_TRUE(voice.wait());
    EXPECT_TRUE(voice.exitedWith(1));
    EXPECT_NE(voice.err().find(c.message), std::string::npos) << voice.err();
    EXPECT_EQ(entriesOf(dir_ / "snd"), std::vector<std::string>{"long.wav"});
  }
}

// Two jobs with the same WAV files and output at once: each works on temporaries of its own
// and renames its package and table together, so what is left is one job's complete pair.
TEST_F(VoiceInterrupt, TwoJobsWritingTheSameOutputsNeverMix) {
  fs::create_directories(dir_ / "snd");
  std::vector<std::string> wavs;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "snd/w" + std::to_string(i) + ".wav";
    writeBytes(dir_ / name, wavFile(40000 + 4000 * static_cast<std::size_t>(i)));
    wavs.push_back(name);
  }
  ChildOptions options;
  options.folder = dir_.path().string();
  options.env = {std::string("LD_LIBRARY_PATH=") + FAKE_CODEC_DIR};
  std::vector<std::string> args = {kVantor, "voice"};
  args.insert(args.end(), wavs.begin(), wavs.end());
  // The stand-in codec's output depends only on the call's number in the job: every complete
  // job makes the same pair.
  ChildProcess alone(args, options);
  ASSERT_TRUE(alone.wait());
  ASSERT_TRUE(alone.exitedWith(0)) << alone.err();
  const Bytes package = readBytes(dir_ / "snd/TAVO_DATA.HDR");
  const std::string table = readText(dir_ / "snd/TAVO_DATA.h");
  for (int attempt = 0; attempt < 6; ++attempt) {
    SCOPED_TRACE(attempt);
    fs::remove(dir_ / "snd/TAVO_DATA.HDR");
    fs::remove(dir_ / "snd/TAVO_DATA.h");
    ChildProcess first(args, options);
    ChildProcess second(args, options);
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_TRUE(first.exitedWith(0)) << first.err();
    EXPECT_TRUE(second.exitedWith(0)) << second.err();
    EXPECT_EQ(readBytes(dir_ / "snd/TAVO_DATA.HDR"), package);
    EXPECT_EQ(readText(dir_ / "snd/TAVO_DATA.h"), table);
    EXPECT_EQ(temporariesIn(dir_ / "snd"), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vantor::voicegen
