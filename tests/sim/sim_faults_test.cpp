// Faults on command: presence, unplug (now and after N bytes), refused opens and writes, stalls,
// a slow device, a second host. None of them may leave a reader or writer hanging, and the
// device never holds more than the host was told it took, nor less.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "download/usb_library.h"
#include "tests/sim/usb_lib.h"
#include "tests/support/child_process.h"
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

// Writes a preamble, then 2048-byte chunks until a write fails or `limit` bytes went; returns
// the bytes the device took.
std::size_t writeUntilFailure(download::FdPipe& pipe, std::size_t limit) {
  std::vector<std::uint8_t> chunk(2048, 0x5a);
  chunk[0] = '$';
  chunk[2] = 2;
  if (!pipe.write(chunk.data(), 20)) return 0;
  std::size_t sent = 20;
  while (sent < limit) {
    if (!pipe.write(chunk.data(), chunk.size())) return sent;
    sent += chunk.size();
  }
  return sent;
}

// A download preamble for serial flash at 0x1000, and payload bytes of a pattern.
std::vector<std::uint8_t> preambleAt0x1000() {
  std::vector<std::uint8_t> preamble(20, 0);
  preamble[0] = '$';
  preamble[1] = 1;
  preamble[2] = 2;
  preamble[4] = 0x10;
  return preamble;
}
std::vector<std::uint8_t> payloadPattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 2048);
  return bytes;
}

// Sends the preamble, then `payload` in 2048-byte writes until one fails; the payload bytes the
// device took (counted in `taken` as they are answered).
std::size_t sendUntilFailure(download::FdPipe& pipe, const std::vector<std::uint8_t>& payload,
                             std::atomic<std::size_t>& taken) {
  const auto preamble = preambleAt0x1000();
  if (!pipe.write(preamble.data(), preamble.size())) return 0;
  for (std::size_t at = 0; at < payload.size(); at += 2048) {
    if (!pipe.write(payload.data() + at, std::min<std::size_t>(2048, payload.size() - at))) break;
    taken = std::min(payload.size(), at + 2048);
  }
  return taken;
}

// The flash model, a full disk under it: the device never acknowledges what it cannot keep.
TEST(SimFaults, AWriteTheFlashCannotKeepIsAnsweredFailAndNothingMoreIsTaken) {
  SimProcess::Options options;
  options.fileSizeLimit = 100000;  // serial.bin may not grow past it
  SimProcess sim(options);
  auto pipe = libOpenOutput();
  ASSERT_TRUE(pipe);
  const auto payload = payloadPattern(200000);
  std::atomic<std::size_t> taken{0};
  const std::size_t sent = withinGuard([&] { return sendUntilFailure(*pipe, payload, taken); });
  EXPECT_EQ(sent, 46u * 2048) << "every write that fits below the limit, and no other";
  EXPECT_NE(pipe->lastFailure().find("File too large"), std::string::npos) << pipe->lastFailure();
  EXPECT_TRUE(pipe->dead());
  pipe.reset();
  const SimTransfer t = sim.waitForTransfers(1).at(0);
  EXPECT_EQ(t.payloadLength, sent);
  EXPECT_EQ(t.sha256, sha256Hex(payload.data(), sent));
  EXPECT_EQ(t.store, "serial.bin@4096(failed)");
  EXPECT_EQ(sim.readFlash(2, 0x1000, sent), std::vector<std::uint8_t>(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(sent)));
}

// SIGTERM in the middle of a transfer: the simulator ends between two messages, with every
// message it answered in its flash model and the transfer journalled as interrupted; a message
// it held (a slow device) was not answered and is not taken.
TEST(SimFaults, ATerminatedSimulatorKeepsWhatItAnsweredAndJournalsTheTransferAsInterrupted) {
  SimProcess sim;
  sim.command("slow 20");
  auto pipe = libOpenOutput();
  ASSERT_TRUE(pipe);
  const auto payload = payloadPattern(400 * 2048);
  std::atomic<std::size_t> taken{0};
  auto writer = std::async(std::launch::async, [&] { return sendUntilFailure(*pipe, payload, taken); });
  ASSERT_TRUE(pollUntil([&] { return taken >= 10 * 2048; }, 20s));
  EXPECT_EQ(sim.stop(), 0);
  ASSERT_EQ(writer.wait_for(20s), std::future_status::ready) << "the writer hung";
  const std::size_t sent = writer.get();
  EXPECT_LT(sent, payload.size());
  const auto transfers = sim.transfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0].end, "interrupted");
  EXPECT_EQ(transfers[0].payloadLength, sent);
  EXPECT_EQ(transfers[0].sha256, sha256Hex(payload.data(), sent));
  EXPECT_EQ(sim.readFlash(2, 0x1000, sent), std::vector<std::uint8_t>(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(sent)));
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

TEST(SimFaults, UnplugMidTransferFailsTheWriterAndTheDeviceHoldsWhatItAnswered) {
  SimProcess sim;
  auto pipe = libOpenOutput();
  ASSERT_TRUE(pipe);
  sim.unplugAfter(20 + 10 * 2048);
  const std::size_t sent = withinGuard([&] { return writeUntilFailure(*pipe, 64u << 20); });
  EXPECT_EQ(sent, 20u + 10 * 2048);  // the write that reached the count was taken, no other
  EXPECT_EQ(pipe->lastFailure(), "device unplugged");
  // Once the device is gone, every further write fails at once as well.
  const std::uint8_t byte = 0;
  EXPECT_FALSE(pipe->write(&byte, 1));
  pipe.reset();
  const auto t = sim.waitForTransfers(1).at(0);
  EXPECT_EQ(t.end, "unplugged");
  EXPECT_EQ(t.payloadLength, 10u * 2048);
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
  auto out = libOpenOutput();
  const int in = libOpenFile("PIPE01");
  ASSERT_TRUE(out);
  ASSERT_GE(in, 0);
  sim.unplug();
  withinGuard([&] {
    std::vector<std::uint8_t> chunk(2048);
    EXPECT_FALSE(out->write(chunk.data(), chunk.size()));
    EXPECT_EQ(out->lastFailure(), "device unplugged");
    char buffer[64];
    EXPECT_EQ(read(in, buffer, sizeof buffer), -1);  // at the receive time-out, never an end of stream
    return 0;
  });
  close(in);
}

// A device that stops answering: the write waiting for its answer fails at the send time-out
// (plus a margin) and kills the pipe; after the stall ends the device holds what was answered,
// not the chunk the host gave up on.
TEST(SimFaults, StallFailsTheWriteAtTheTimeOutAndLeavesACleanPrefix) {
  for (const bool closeBeforeResume : {false, true}) {
    SCOPED_TRACE(closeBeforeResume ? "closed during the stall" : "closed after the resume");
    SimProcess::Options options;
    options.sendTimeoutMs = 200;
    SimProcess sim(options);
    auto pipe = libOpenOutput();
    ASSERT_TRUE(pipe);
    sim.command("stall-after " + std::to_string(20 + 3 * 2048));
    const std::size_t sent = withinGuard([&] { return writeUntilFailure(*pipe, 64u << 20); });
    EXPECT_EQ(sent, 20u + 3 * 2048);
    EXPECT_EQ(pipe->lastFailure(), "timed out (no answer from the device)");
    std::vector<std::uint8_t> chunk(2048, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pipe->write(chunk.data(), chunk.size()));  // dead: at once
    EXPECT_LT(std::chrono::steady_clock::now() - start, 150ms) << "guard";
    if (closeBeforeResume) pipe.reset();
    sim.resume();
    pipe.reset();
    const auto t = sim.waitForTransfers(1).at(0);
    EXPECT_EQ(t.end, "closed");
    EXPECT_EQ(t.payloadLength, 3u * 2048);
  }
}

TEST(SimFaults, AWriteRefusedWithNothingTakenMayBeWrittenAgain) {
  SimProcess sim;
  auto pipe = libOpenOutput();
  ASSERT_TRUE(pipe);
  sim.command("fail-write 2");
  std::vector<std::uint8_t> pre(20, 0);
  pre[0] = '$';
  pre[2] = 2;
  std::vector<std::uint8_t> chunk(2048, 7);
  ASSERT_TRUE(pipe->write(pre.data(), pre.size()));
  EXPECT_FALSE(pipe->write(chunk.data(), chunk.size()));
  EXPECT_EQ(pipe->lastFailure(), "I/O error");
  EXPECT_TRUE(pipe->write(chunk.data(), chunk.size()));  // the pipe lives on
  pipe.reset();
  const auto t = sim.waitForTransfers(1).at(0);
  EXPECT_EQ(t.writes, (std::vector<std::size_t>{20, 2048}));
  EXPECT_EQ(t.sha256, sha256Hex(chunk.data(), chunk.size()));
}

TEST(SimFaults, OneTransferAtATime) {
  SimProcess::Options options;
  options.busyWaitMs = 300;
  SimProcess sim(options);
  auto first = libOpenOutput();
  ASSERT_TRUE(first);
  // While it is open, another host's open waits, and is refused when it does not end in time,
  // saying why.
  const auto start = std::chrono::steady_clock::now();
  char name[download::kPipeNameSize] = "PIPE00";
  std::string why;
  EXPECT_EQ(download::usbOpenFile(name, &why), -1);
  EXPECT_EQ(why, download::kAnotherTransferRunning);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms) << "refused without waiting";
  // An open that comes while the transfer ends gets the device as soon as it has ended: the
  // first ends once the simulator holds the second open waiting.
  const auto connections = [&sim] { return std::stoi(sim.status().at("connections")); };
  const int before = connections();
  auto second = std::async(std::launch::async, [] { return libOpenOutput(); });
  ASSERT_TRUE(pollUntil([&] { return connections() > before; }, 10s)) << "the second open never reached the simulator";
  first.reset();
  auto pipe = second.get();
  ASSERT_TRUE(pipe);
  const std::uint8_t request = 0x40;
  EXPECT_TRUE(pipe->write(&request, 1));
}

TEST(SimFaults, ASlowDeviceAnswersLate) {
  SimProcess sim;
  sim.command("slow 100");
  auto pipe = libOpenOutput();
  ASSERT_TRUE(pipe);
  const std::uint8_t request = 0x40;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(pipe->write(&request, 1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms) << "answered before the device took it";
}

TEST(SimFaults, RefusedOpensGiveMinusOne) {
  SimProcess sim;
  sim.refuse("PIPE00", 1);
  char name[download::kPipeNameSize] = "PIPE00";
  std::string why;
  EXPECT_EQ(download::usbOpenFile(name, &why), -1);
  EXPECT_EQ(why, std::strerror(ENODEV)) << "the library's reason is kept";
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
