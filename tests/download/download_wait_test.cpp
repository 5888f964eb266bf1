// `vantor download --wait[=SECONDS]`: a device attached after the command started still gets
// the download; without --wait the command fails at once, and a wait that ends first fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/download/fakes.h"
#include "tests/install/run_program.h"
#include "tests/support/child_process.h"
#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

TEST(DownloadWait, ADeviceAttachedLateGetsTheDownload) {
  SimProcess::Options options;
  options.present = false;
  SimProcess sim(options);
  TempDir dir;
  const std::vector<std::uint8_t> file = makeDownloadFile(3000, 1, 2, 0x4000, 7);
  writeBytes(dir.file("fw.hdr"), file);
  const std::string download = "cd " + dir.path().string() + " && " + kVantor + " download --fw fw.hdr";

  ProgramRun run = runProgram(download, dir.path().string());
  EXPECT_EQ(run.status, 1) << "no device and no wait";
  EXPECT_TRUE(sim.transfers().empty());

  const auto started = std::chrono::steady_clock::now();
  run = runProgram(download + " --wait=1", dir.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1s) << "it waited";
  EXPECT_THAT(run.err, HasSubstr("waiting for the device"));
  EXPECT_TRUE(sim.transfers().empty());

  // Plugged in once the command waits, with no limit to the wait.
  ChildProcess waiting({kVantor, "download", "--fw", "fw.hdr", "--wait"}, {dir.path().string()});
  ASSERT_TRUE(pollUntil([&] { return waiting.err().find("waiting for the device") != std::string::npos; }, 60s))
      << waiting.err();
  sim.present();
  ASSERT_TRUE(waiting.wait(120s)) << "still waiting after the device came";
  EXPECT_TRUE(waiting.exitedWith(0)) << waiting.err();
  EXPECT_EQ(sim.readFlash(2, 0x4000, 3000), std::vector<std::uint8_t>(file.begin() + 1024, file.end()));

  for (const char* wrong : {" --wait=0", " --wait=soon", " --wait=", " --wait --station", " --wait=5 --all-devices"}) {
    run = runProgram(download + wrong, dir.path().string());
    EXPECT_EQ(run.status, 2) << wrong;
    EXPECT_THAT(run.err, HasSubstr("--wait")) << wrong;
  }
}

}  // namespace
}  // namespace vantor::test
