// q8nv-sim as a program: its help, its control client, its clean end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/sim/usb_lib.h"
#include "tests/support/child_process.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace vantor::test {
namespace {

// Runs q8nv-sim through the shell with stderr merged into stdout, and returns its exit code
// together with all its output. The code is -1 if popen failed or the program did not exit
// normally.
std::pair<int, std::string> run(const std::string& arguments) {
  const std::string command = std::string(VANTOR_BIN_DIR) + "/q8nv-sim " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  const int status = pipe != nullptr ? pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(SimProgram, HelpAndUsageErrors) {
  // --help exits 0, while an unknown option or a value that is not a number ends with status 2.
  auto [status, out] = run("--help");
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("usage: q8nv-sim"), std::string::npos);
  EXPECT_NE(out.find("unplug-after N"), std::string::npos);
  std::tie(status, out) = run("--bogus");
  EXPECT_EQ(status, 2);
  std::tie(status, out) = run("--console-interval x");
  EXPECT_EQ(status, 2);
}

TEST(SimProgram, ControlClientAndCleanEnd) {
  SimProcess sim;
  // With --dir, the ctl client talks to the simulator already serving that folder; rfind at
  // position 0 tests for a prefix.
  auto [status, out] = run("--dir " + sim.dir() + " ctl status");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.rfind("ok present=1", 0), 0u) << out;
  // The refuse command rejects a target it does not know: the client exits 1 and the reply begins
  // "error".
  std::tie(status, out) = run("--dir " + sim.dir() + " ctl refuse nothing");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.rfind("error", 0), 0u) << out;
  EXPECT_EQ(sim.stop(), 0);  // SIGTERM: a clean end that removes the sockets, keeps the journal
  EXPECT_FALSE(std::filesystem::exists(sim.dir() + "/ready"));
  EXPECT_FALSE(std::filesystem::exists(sim.dir() + "/PIPE00"));
  EXPECT_TRUE(std::filesystem::exists(sim.dir() + "/journal.log"));
}

// One simulator serves a folder: a second one on the same folder is refused before it touches
// anything there, and the first serves on as before.
TEST(SimProgram, AFolderInUseIsRefusedAndLeftAsItWas) {
  SimProcess sim;
  {
    // The block closes the pipe, which ends the transfer, and the wait below lets the journal take
    // its line before the folder is snapshotted.
    auto pipe = libOpenOutput();
    ASSERT_TRUE(pipe);
    const std::uint8_t request = 0x40;
    ASSERT_TRUE(pipe->write(&request, 1));
  }
  sim.waitForTransfers(1);
  const std::vector<std::string> before = entriesOf(sim.dir());
  const std::string journal = readText(sim.dir() + "/journal.log");
  const std::string ready = readText(sim.dir() + "/ready");

  // A second simulator on the same folder but with another serial; the checks below require it to
  // exit 1 without changing any entry or file there.
  ChildProcess second({std::string(VANTOR_BIN_DIR) + "/q8nv-sim", "--dir", sim.dir(), "--serial", "OTHER", "--quiet"});
  // If it is still running after 30 s, it was not refused.
  ASSERT_TRUE(second.wait(std::chrono::seconds(30))) << "the second simulator ran on: it was not refused";
  EXPECT_TRUE(second.exitedWith(1));
  const std::string out = second.out() + second.err();
  EXPECT_NE(out.find(sim.dir() + " is in use by another simulator (process " + std::to_string(sim.pid()) + ")"),
            std::string::npos)
      << out;
  EXPECT_EQ(entriesOf(sim.dir()), before) << "no serial, socket or file made";
  EXPECT_EQ(readText(sim.dir() + "/journal.log"), journal);
  EXPECT_EQ(readText(sim.dir() + "/ready"), ready);
  // The first simulator still answers on its control channel.
  EXPECT_EQ(sim.command("ping"), "ok");
  const int dev = libOpenDev();
  EXPECT_GE(dev, 0) << "the first simulator still serves its sockets";
  if (dev >= 0) close(dev);
}

}  // namespace
}  // namespace vantor::test
