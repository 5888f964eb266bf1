// The pump behind the real-device backend, against a scripted endpoint, through the host's end
// of the pipe: each write one transfer that returns only once the device took it, a failed
// transfer retried only when nothing went, a dead pipe that fails at once, and reads that never
// hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <string>
#include <vector>

#include "download/pipe_status.h"
#include "download/rz8usb/pump.h"
#include "download/usb_transport.h"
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

// The host's side of the pipe, as the engine uses it: each write waits for the device's answer.
vantor::download::FdPipe hostEnd(PumpRun& run) {
  const int fd = run.fd;
  run.fd = -1;  // the pipe closes it
  return vantor::download::FdPipe(fd, vantor::download::FdPipe::Kind::Output);
}

TEST(PumpOut, AWriteReturnsOnlyOnceTheDeviceHasTakenIt) {
  PumpRun run(PumpDirection::Out);
  ASSERT_GE(run.fd, 0);
  auto pipe = hostEnd(run);
  const std::vector<std::vector<std::uint8_t>> writes = {bytes(20, 1), bytes(2048, 2), bytes(0, 0), bytes(1, 3)};
  for (std::size_t i = 0; i < writes.size(); ++i) {
    ASSERT_TRUE(pipe.write(writes[i].data(), writes[i].size())) << pipe.lastFailure();
    EXPECT_EQ(run.link->out().size(), i + 1) << "the write returned before the device had it";
  }
  pipe.close();  // right after the last write: nothing is left to lose
  EXPECT_EQ(run.link->out(), writes);
  EXPECT_TRUE(run.log().empty());
}

TEST(PumpOut, ASlowDeviceHoldsTheWriteUntilItHasTakenIt) {
  PumpRun run(PumpDirection::Out);
  auto pipe = hostEnd(run);
  run.link->hold(true);
  const auto chunk = bytes(2048, 9);
  auto writer = std::async(std::launch::async, [&] { return pipe.write(chunk.data(), chunk.size()); });
  ASSERT_TRUE(run.link->waitStarted(1));
  EXPECT_EQ(writer.wait_for(200ms), std::future_status::timeout);
  run.link->hold(false);
  ASSERT_EQ(writer.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(writer.get());
}

// What a failed transfer leaves: a chunk the device took none of may be written again; one it
// took part of, or that timed out, or whose device went away, kills the pipe, so nothing
// reaches the device twice and the next writes fail at once.
TEST(PumpOut, AFailedTransferIsRetriedOnlyWhenTheDeviceTookNothing) {
  struct Case {
    const char* name;
    TransferResult failure;
    std::size_t taken;
    bool retryable;
    const char* reason;
  };
  const Case cases[] = {
      {"I/O error, nothing taken", TransferResult::Failed, 0, true, "I/O error (LIBUSB_ERROR_NO_DEVICE)"},
      {"I/O error part way", TransferResult::Failed, 512, false, "I/O error (LIBUSB_ERROR_NO_DEVICE) after 512 bytes"},
      {"time-out", TransferResult::TimedOut, 0, false, "timed out"},
      {"device gone", TransferResult::Gone, 0, false, "device unplugged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PumpRun run(PumpDirection::Out);
    auto pipe = hostEnd(run);
    run.link->failAt(1, c.failure, c.taken);
    const auto first = bytes(2048, 1);
    const auto second = bytes(2048, 2);
    ASSERT_TRUE(pipe.write(first.data(), first.size()));
    EXPECT_FALSE(pipe.write(second.data(), second.size()));
    EXPECT_EQ(pipe.lastFailure(), c.reason);
    const bool again = pipe.write(second.data(), second.size());
    EXPECT_EQ(again, c.retryable);
    if (c.retryable) {
      EXPECT_EQ(run.link->out(), (std::vector<std::vector<std::uint8_t>>{first, second}));
    } else {
      EXPECT_EQ(run.link->attempts(), 2) << "a dead pipe sent more";
      EXPECT_EQ(pipe.lastFailure(), c.reason);
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 100; ++i) EXPECT_FALSE(pipe.write(second.data(), second.size()));
      EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "guard: a dead pipe fails at once";
    }
    ASSERT_EQ(run.log().size(), 1u);  // the failure is logged for RZ8USB_DEBUG
  }
}

// The answers themselves, as the pump writes them: "ok" for a transfer the device took, "retry"
// only for one it took none of, "fail" for one it took part of (and for every write after it).
TEST(PumpOut, TheAnswerToEachWriteNamesItsVerdict) {
  const struct {
    const char* name;
    TransferResult failure;
    std::size_t taken;
    const char* answer;       // to the failing write
    const char* nextAnswer;   // to the write after it
  } cases[] = {
      {"nothing taken", TransferResult::Failed, 0, "retry I/O error (LIBUSB_ERROR_NO_DEVICE)", "ok"},
      {"part taken", TransferResult::Failed, 512, "fail I/O error (LIBUSB_ERROR_NO_DEVICE) after 512 bytes",
       "fail I/O error (LIBUSB_ERROR_NO_DEVICE) after 512 bytes"},
      {"time-out", TransferResult::TimedOut, 0, "fail timed out", "fail timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PumpRun run(PumpDirection::Out);
    ASSERT_GE(run.fd, 0);
    run.link->failAt(1, c.failure, c.taken);
    const auto chunk = bytes(2048, 4);
    auto answerTo = [&] {
      if (write(run.fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) return std::string("(write failed)");
      char answer[vantor::download::kStatusMaxSize];
      const ssize_t n = read(run.fd, answer, sizeof answer);
      return n < 0 ? std::string("(no answer)") : std::string(answer, static_cast<std::size_t>(n));
    };
    EXPECT_EQ(answerTo(), "ok");
    EXPECT_EQ(answerTo(), c.answer);
    EXPECT_EQ(answerTo(), c.nextAnswer);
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
