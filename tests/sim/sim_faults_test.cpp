// Faults on command: presence, unplug (now and after N bytes), refused opens, stalls. None of
// them may leave a reader or writer hanging.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <vector>

#include "tests/sim/usb_lib.h"
#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;

// Runs `work` on a thread and fails the test if it does not finish within `guard`.
template <typename Fn>
auto withinGuard(Fn work, std::chrono::seconds guard = 20s) {
  auto result = std::async(std::launch::async, work);
  if (result.wait_for(guard) != std::future_status::ready) {
    ADD_FAILURE() << "hung for " << guard.count() << " s";
    std::abort();  // the test cannot go on with a thread stuck in a write
  }
  return result.get();
}

// Writes 2048-byte chunks after a preamble until a write fails; returns the bytes written.
std::size_t writeUntilFailure(int fd, std::size_t limit) {
  std::vector<std::uint8_t> chunk(2048, 0x5a);
  chunk[0] = '$';
  chunk[2] = 2;
  if (write(fd, chunk.data(), 20) != 20) return 0;
  std::size_t sent = 20;
  while (sent < limit) {
    if (write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) return sent;
    sent += chunk.size();
  }
  return sent;
}

TEST(SimFaults, PresenceFollowsCommands) {
  SimProcess::Options options;
  options.present = false;
  SimProcess sim(options);
  EXPECT_EQ(libOpenDev(), -1);
  EXPECT_EQ(libOpenFile("PIPE00"), -1);
  sim.present();
  const int dev = libOpenDev();
  ASSERT_GE(dev, 0);
  close(dev);
  sim.absent();
  EXPECT_EQ(libOpenDev(), -1);
  EXPECT_EQ(sim.status()["present"], "0");
}

TEST(SimFaults, UnplugMidTransferFailsTheWriterAndNeverHangs) {
  SimProcess sim;
  const int fd = libOpenFile("PIPE00");
  ASSERT_GE(fd, 0);
  sim.unplugAfter(20 + 10 * 2048);
  const std::size_t sent = withinGuard([fd] { return writeUntilFailure(fd, 64u << 20); });
  EXPECT_LT(sent, 64u << 20);
  EXPECT_GE(sent, 20u + 10 * 2048);
  // Once the device is gone, every further write fails at once as well.
  const char byte = 0;
  EXPECT_EQ(write(fd, &byte, 1), -1);
  close(fd);
  const auto t = sim.waitForTransfers(1).at(0);
  EXPECT_EQ(t.end, "unplugged");
  EXPECT_EQ(t.payloadLength, 10u * 2048);  // exactly what arrived before the unplug
  EXPECT_EQ(libOpenDev(), -1);
  sim.present();
  const int dev = libOpenDev();
  EXPECT_GE(dev, 0);
  close(dev);
}

TEST(SimFaults, UnplugNowFailsReadersAndWriters) {
  SimProcess::Options options;
  options.recvTimeoutMs = 200;
  SimProcess sim(options);
  const int out = libOpenFile("PIPE00");
  const int in = libOpenFile("PIPE01");
  ASSERT_GE(out, 0);
  ASSERT_GE(in, 0);
  sim.unplug();
  withinGuard([&] {
    std::vector<char> chunk(2048);
    // The simulator closed the connection: writes fail (EPIPE; SimProcess ignores SIGPIPE as
    // our programs do).
    bool failed = false;
    for (int i = 0; i < 1000 && !failed; ++i) failed = write(out, chunk.data(), chunk.size()) < 0;
    EXPECT_TRUE(failed);
    EXPECT_EQ(errno, EPIPE);
    char buffer[64];
    EXPECT_EQ(read(in, buffer, sizeof buffer), -1);  // at the receive time-out, never an end of stream
    return 0;
  });
  close(out);
  close(in);
}

TEST(SimFaults, RefusedOpensGiveMinusOne) {
  SimProcess sim;
  sim.refuse("PIPE00", 1);
  EXPECT_EQ(libOpenFile("PIPE00"), -1);
  int fd = libOpenFile("PIPE00");  // only the next one was refused
  EXPECT_GE(fd, 0);
  close(fd);
  sim.refuse("PIPE01");
  EXPECT_EQ(libOpenFile("PIPE01"), -1);
  EXPECT_EQ(libOpenFile("PIPE01"), -1);
  sim.allow("PIPE01");
  fd = libOpenFile("PIPE01");
  EXPECT_GE(fd, 0);
  close(fd);
  sim.refuse("dev");
  EXPECT_EQ(libOpenDev(), -1);
  // Names that are no pipe of the device.
  for (const char* name : {"PIPE02", "", "../control", "dev", "control"}) {
    EXPECT_EQ(libOpenFile(name), -1) << name;
  }
}

TEST(SimFaults, StallMakesWritesFailAtTheTimeOutThenResumes) {
  SimProcess::Options options;
  options.sendTimeoutMs = 200;
  SimProcess sim(options);
  const int fd = libOpenFile("PIPE00");
  ASSERT_GE(fd, 0);
  sim.stall();
  const std::size_t sent = withinGuard([fd] { return writeUntilFailure(fd, 64u << 20); });
  EXPECT_LT(sent, 64u << 20);
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
  sim.resume();
  // The device reads again: the writer goes on, and everything accepted arrives.
  std::vector<char> chunk(2048, 1);
  EXPECT_EQ(withinGuard([&] { return write(fd, chunk.data(), chunk.size()); }), 2048);
  close(fd);
  const auto t = sim.waitForTransfers(1).at(0);
  EXPECT_EQ(t.end, "closed");
  EXPECT_EQ(t.payloadLength, sent - 20 + 2048);
}

TEST(SimFaults, TransferClosedDuringAStallIsTakenWholeAfterResume) {
  SimProcess::Options options;
  options.sendTimeoutMs = 100;
  SimProcess sim(options);
  const int fd = libOpenFile("PIPE00");
  ASSERT_GE(fd, 0);
  sim.stall();
  const std::size_t sent = withinGuard([fd] { return writeUntilFailure(fd, 64u << 20); });
  close(fd);
  EXPECT_EQ(sim.status()["transfers"], "0");  // nothing read while stalled
  sim.resume();
  const auto t = sim.waitForTransfers(1).at(0);
  EXPECT_EQ(t.end, "closed");
  EXPECT_EQ(t.payloadLength, sent - 20);
}

TEST(SimFaults, ReadWithoutConsoleTimesOut) {
  SimProcess::Options options;
  options.recvTimeoutMs = 100;
  SimProcess sim(options);
  const int fd = libOpenFile("PIPE01");
  ASSERT_GE(fd, 0);
  char buffer[64];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(read(fd, buffer, sizeof buffer), -1);
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  close(fd);
}

}  // namespace
}  // namespace vantor::test
