// vantor codec: one load of the library for the whole command, the codec's reports on
// standard error, and the exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "tests/codec/codec_fixture.h"
#include "tests/codec/speech_signal.h"

namespace tavo100::testing {
namespace {

// Runs the built vantor binary through the shell, with standard output and standard error sent to
// files in the test's scratch folder, so a test can check the exit status and both texts.
class CodecCommand : public CodecFiles {
 protected:
  // Runs vantor with the arguments; returns the exit status, keeps the two outputs.
  int run(const std::string& arguments) {
    // The arguments are pasted into the command line as they are, so the shell splits them into
    // words at spaces.
    const std::string command = std::string(VANTOR_BIN_DIR) + "/vantor " + arguments + " >" + path("stdout") +
                                " 2>" + path("stderr");
    const int status = std::system(command.c_str());
    out_ = text(path("stdout"));
    err_ = text(path("stderr"));
    // A process that did not exit normally (for example, one killed by a signal) gives -1, which
    // is none of the statuses 0, 1 and 2 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string text(const std::string& p) {
    const auto b = read(p);
    return {b.begin(), b.end()};
  }
  std::string out_, err_;
};

// The ADPCM state carries from call to call within one load, so output equal to two encode calls
// in one load shows that the command handled both pairs in a single load.
TEST_F(CodecCommand, EncodesAllPairsInOneLoadThenDecodes) {
  const auto a = speechLikeSignal(2000);
  const auto b = speechLikeSignal(3000);
  const std::string inA = write("a.wav", WavBuilder().fmt(1, 1, 16).chunk("data", pcm16Bytes(a)).bytes());
  const std::string inB = write("b.pcm", pcm16Bytes(b));

  ASSERT_EQ(run("codec encode -3 " + inA + " " + path("a.enc") + " " + inB + " " + path("b.enc")), 0) << err_;
  EXPECT_EQ(err_, "");
  EXPECT_NE(out_.find("[2/2]"), std::string::npos) << out_;
  {
    auto lib = load();  // the same two calls in one load
    ASSERT_EQ(lib->encode("-3", inA, path("a.ref")), 0);
    ASSERT_EQ(lib->encode("-3", inB, path("b.ref")), 0);
  }
  EXPECT_EQ(read(path("a.enc")), read(path("a.ref")));
  EXPECT_EQ(read(path("b.enc")), read(path("b.ref")));

  ASSERT_EQ(run("codec decode -3 " + path("a.enc") + " " + path("a.raw")), 0) << err_;
  EXPECT_EQ(out_.rfind("3-bit decoding...", 0), 0u) << out_;
  // Each 3 bits of input give one two-byte sample, and bits left over give nothing: for example, 3
  // encoded bytes are 24 bits, which is 8 codes and 16 output bytes.
  EXPECT_EQ(read(path("a.raw")).size(), 2 * (read(path("a.enc")).size() * 8 / 3));
}

TEST_F(CodecCommand, ReportsFailuresAndUsage) {
  EXPECT_EQ(run("codec encode " + path("none.wav") + " " + path("x.enc")), 1);
  EXPECT_EQ(err_.rfind(path("none.wav") + " file not found to read.\n", 0), 0u) << err_;

  struct Case {
    const char* arguments;
  } usage[] = {{"codec"}, {"codec squeeze a b"}, {"codec encode a"}, {"codec encode a b c"},
               {"codec decode -2 a b"}, {"codec encode -9 a b"}};
  // Each malformed command line, including an unknown verb, the wrong number of paths and a bad
  // width, must end with status 2.
  for (const auto& c : usage) EXPECT_EQ(run(c.arguments), 2) << c.arguments;

  const std::string wav = write("keep.wav", WavBuilder().fmt(1, 1, 16).chunk("data", pcm16Bytes({1, 2})).bytes());
  // "./keep.wav" names the input file again, so the command must refuse to run. The input keeps
  // its 48 bytes: a 12-byte RIFF header, a 24-byte fmt chunk and a 12-byte data chunk.
  EXPECT_EQ(run("codec encode " + wav + " " + path("./keep.wav")), 2);
  EXPECT_EQ(read(wav).size(), 48u);  // untouched

  // No library on the search path: a clear failure, not a crash.
  const std::string lonely = path("bin");
  std::filesystem::create_directories(lonely);
  std::filesystem::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", lonely + "/vantor");
  // The copied binary sits in a folder without the library, and LD_LIBRARY_PATH is removed from
  // its environment, so loading the library must fail and give status 1.
  const int status = std::system(("env -u LD_LIBRARY_PATH " + lonely + "/vantor codec encode a b 2>" + path("stderr")).c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(text(path("stderr")).find("cannot load libtavo100.so"), std::string::npos);
}

}  // namespace
}  // namespace tavo100::testing
