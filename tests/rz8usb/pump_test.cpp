// The pump behind the real-device backend, against a scripted endpoint: each write one
// transfer, only a couple of chunks waiting, a failed transfer failing the next write, the chunk
// in flight finished at close, every loss reported, and reads and writes that never hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <string>
#include <vector>

#include "download/rz8usb/pump.h"
#include "tests/rz8usb/fake_link.h"

namespace rz8usb::test {
namespace {

using namespace std::chrono_literals;

// A started pump with its log and its end recorded.
struct PumpRun {
  std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
  std::mutex logMutex;
  std::vector<std::string> logLines;
  std::promise<void> exited;
  std::future<void> exitedFuture = exited.get_future();
  int fd = -1;

  explicit PumpRun(PumpDirection direction, int sendTimeoutMs = 2000, int recvTimeoutMs = 200) {
    signal(SIGPIPE, SIG_IGN);  // as our programs do
    PumpSettings s;
    s.sendTimeoutMs = sendTimeoutMs;
    s.recvTimeoutMs = recvTimeoutMs;
    s.pollIntervalMs = 50;
    s.pipeName = direction == PumpDirection::Out ? "PIPE00" : "PIPE01";
    s.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex);
      logLines.push_back(line);
    };
    s.onExit = [this] { exited.set_value(); };
    fd = startPump(link, direction, s);
  }
  ~PumpRun() {
    if (fd >= 0) close(fd);
    exitedFuture.wait_for(10s);
  }
  bool closeAndWaitForExit() {
    close(fd);
    fd = -1;
    return exitedFuture.wait_for(10s) == std::future_status::ready;
  }
  std::vector<std::string> log() {
    std::lock_guard<std::mutex> lock(logMutex);
    return logLines;
  }
};

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(seed + i * 3);
  return v;
}

TEST(PumpOut, EachWriteIsOneTransferZeroBytesIncluded) {
  PumpRun run(PumpDirection::Out);
  ASSERT_GE(run.fd, 0);
  const std::vector<std::vector<std::uint8_t>> writes = {bytes(20, 1), bytes(2048, 2), bytes(0, 0), bytes(1, 3)};
  for (const auto& w : writes) ASSERT_EQ(write(run.fd, w.data(), w.size()), ssize_t(w.size()));
  ASSERT_TRUE(run.closeAndWaitForExit());
  EXPECT_EQ(run.link->out(), writes);
  EXPECT_TRUE(run.log().empty());
}

TEST(PumpOut, OnlyACoupleOfChunksWaitAndNoneIsLost) {
  PumpRun run(PumpDirection::Out, 300);
  run.link->hold(true);  // the device takes nothing
  const auto chunk = bytes(2048, 9);
  int accepted = 0;
  auto writer = std::async(std::launch::async, [&] {
    while (accepted < 100 && write(run.fd, chunk.data(), chunk.size()) == 2048) ++accepted;
    return errno;
  });
  ASSERT_EQ(writer.wait_for(10s), std::future_status::ready) << "a write hung";
  const int error = writer.get();
  EXPECT_TRUE(error == EAGAIN || error == EWOULDBLOCK) << error;
  EXPECT_GE(accepted, 1);
  EXPECT_LE(accepted, 3);  // one in transfer, at most two queued
  run.link->hold(false);
  ASSERT_TRUE(run.closeAndWaitForExit());
  EXPECT_EQ(run.link->out().size(), std::size_t(accepted));
}

TEST(PumpOut, AFailedTransferFailsTheNextWriteAndReportsWhatWasNotSent) {
  PumpRun run(PumpDirection::Out);
  run.link->failAt(1);
  const auto chunk = bytes(2048, 4);
  int accepted = 0;
  auto writer = std::async(std::launch::async, [&] {
    for (int i = 0; i < 1000; ++i) {
      if (write(run.fd, chunk.data(), chunk.size()) != 2048) return errno;
      ++accepted;
    }
    return 0;
  });
  ASSERT_EQ(writer.wait_for(10s), std::future_status::ready) << "a write hung";
  EXPECT_EQ(writer.get(), EPIPE);
  ASSERT_TRUE(run.closeAndWaitForExit());
  // Every accepted write was either sent or named in the log.
  const auto log = run.log();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("PIPE00: transfer of 2048 bytes failed (LIBUSB_ERROR_NO_DEVICE)"), std::string::npos) << log[0];
  EXPECT_EQ(run.link->out().size(), 1u);
  EXPECT_EQ(std::size_t(accepted), run.link->out().size() + log.size());
  for (std::size_t i = 1; i < log.size(); ++i) EXPECT_NE(log[i].find("were not sent"), std::string::npos);
}

TEST(PumpOut, CloseFinishesTheChunkInFlight) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "transfer fails" : "transfer succeeds");
    PumpRun run(PumpDirection::Out);
    run.link->hold(true);
    if (fails) run.link->failAt(0);
    const auto chunk = bytes(700, 5);
    ASSERT_EQ(write(run.fd, chunk.data(), chunk.size()), 700);
    ASSERT_TRUE(run.link->waitStarted(1));
    close(run.fd);
    run.fd = -1;
    run.link->hold(false);
    ASSERT_EQ(run.exitedFuture.wait_for(10s), std::future_status::ready);
    if (fails) {
      EXPECT_TRUE(run.link->out().empty());
      ASSERT_EQ(run.log().size(), 1u);  // the failure is told, not dropped silently
    } else {
      EXPECT_EQ(run.link->out(), std::vector<std::vector<std::uint8_t>>{chunk});
      EXPECT_TRUE(run.log().empty());
    }
  }
}

TEST(PumpIn, PacketsArriveInReadsOfAtMost64Bytes) {
  PumpRun run(PumpDirection::In);
  run.link->push(bytes(100, 7));
  run.link->push({});
  const auto expected = bytes(100, 7);
  std::uint8_t buffer[64];
  ASSERT_EQ(read(run.fd, buffer, 64), 64);
  EXPECT_TRUE(std::equal(buffer, buffer + 64, expected.begin()));
  ASSERT_EQ(read(run.fd, buffer, 64), 36);
  EXPECT_TRUE(std::equal(buffer, buffer + 36, expected.begin() + 64));
  EXPECT_EQ(read(run.fd, buffer, 64), 0);  // the zero-length packet
  ASSERT_TRUE(run.closeAndWaitForExit());
}

TEST(PumpIn, NothingOrAFailedDeviceMakesReadsFailNotHang) {
  PumpRun run(PumpDirection::In, 2000, 100);
  std::uint8_t buffer[64];
  EXPECT_EQ(read(run.fd, buffer, 64), -1);  // nothing comes
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  run.link->failIn();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read(run.fd, buffer, 64), -1);  // gone: failures, not an endless run of 0-byte reads
  }
  ASSERT_TRUE(run.closeAndWaitForExit());
  ASSERT_EQ(run.log().size(), 1u);
  EXPECT_NE(run.log()[0].find("PIPE01: read failed"), std::string::npos);
}

}  // namespace
}  // namespace rz8usb::test
