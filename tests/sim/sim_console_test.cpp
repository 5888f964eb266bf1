// The console: a single 0x40 byte on PIPE00 turns it on, and PIPE01 then carries text, in
// messages of at most 64 bytes, until the device is unplugged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "tests/sim/usb_lib.h"
#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;

// Reads until `wanted` shows up in the text or the guard time passes; every read is checked
// to return at most 64 bytes.
std::string readUntil(int fd, const std::string& wanted, std::chrono::seconds guard = 10s) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (text.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) text.append(buffer, std::size_t(n));
    if (n == 0) break;  // the device is gone
  }
  return text;
}

TEST(SimConsole, RequestThenTextUntilUnplugged) {
  SimProcess::Options options;
  options.consoleIntervalMs = 50;
  options.recvTimeoutMs = 100;
  SimProcess sim(options);
  const int out = libOpenFile("PIPE00");
  ASSERT_GE(out, 0);
  const char request = 0x40;
  ASSERT_EQ(write(out, &request, 1), 1);  // the panel leaves this pipe open
  const int in = libOpenFile("PIPE01");
  ASSERT_GE(in, 0);
  EXPECT_NE(readUntil(in, "Q8-NV console\r\n").find("Q8-NV console\r\n"), std::string::npos);
  EXPECT_NE(readUntil(in, "Q8-NV up ").find(" s\r\n"), std::string::npos);
  const std::string longText(150, 'x');  // longer than one read: arrives in pieces
  sim.say("hello\\" + longText + "\n");
  EXPECT_NE(readUntil(in, longText + "\n").find("hello\\" + longText + "\n"), std::string::npos);
  EXPECT_EQ(sim.status()["console"], "1");

  sim.unplug();
  // Like a vanished device: no more text, and reads fail at their time-out rather than hang
  // or report an endless end of stream. Text already queued may still be read first.
  const auto start = std::chrono::steady_clock::now();
  char buffer[64];
  ssize_t n;
  while ((n = read(in, buffer, sizeof buffer)) > 0) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, 5s);
  }
  EXPECT_EQ(n, -1);
  EXPECT_EQ(read(in, buffer, sizeof buffer), -1);
  EXPECT_EQ(write(out, &request, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(in);
  close(out);
  const auto t = sim.waitForTransfers(1).at(0);
  EXPECT_EQ(t.kind, "console");
  EXPECT_EQ(t.preamble, std::vector<std::uint8_t>{0x40});
  EXPECT_EQ(t.end, "unplugged");
  sim.present();
  EXPECT_EQ(sim.status()["console"], "0");  // a new request is needed after a replug
}

TEST(SimConsole, NoTextWithoutRequest) {
  SimProcess::Options options;
  options.consoleIntervalMs = 20;
  options.recvTimeoutMs = 200;
  SimProcess sim(options);
  const int in = libOpenFile("PIPE01");
  ASSERT_GE(in, 0);
  sim.say("ignored\n");
  char buffer[64];
  EXPECT_EQ(read(in, buffer, sizeof buffer), -1);
  close(in);
}

}  // namespace
}  // namespace vantor::test
