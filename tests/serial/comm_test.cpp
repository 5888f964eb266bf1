// The serial link over a pair of pseudo-terminals.
#include "serial/comm.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cerrno>

#include <chrono>
#include <string>
#include <vector>

#include "socat_pair.h"

using vantor::platform::MessageValue;
using vantor::platform::MessageResult;
using vantor::platform::MessageWindow;
using vantor::platform::MessageCode;
using vantor::platform::WM_COMM_TEXT;
using vantor::platform::MessageParam;
using vantor::serial::CComm;
using vantor::serial::ComPortMap;

namespace {

// The COM number the map ties to the pseudo-terminal; the refusal test maps kCom + 1 to a path
// that does not exist.
constexpr int kCom = 7;

// The owner: copies each delivered line, as the panel does, and keeps the line lengths.
struct Owner {
  // The lambda records every LineLength(), even an empty one, so tests can check each delivery,
  // but appends text only when the length is at least 1.
  explicit Owner(CComm& comm)
      : window([this, &comm](MessageCode msg, MessageParam, MessageValue) -> MessageResult {
          if (msg == WM_COMM_TEXT) {
            lengths.push_back(comm.LineLength());
            if (comm.LineLength() < 1) return 0;
            // The length counts a trailing NUL, so one byte fewer is copied: a delivery of "A\r\n"
            // plus its NUL has length 4 and appends 3 bytes.
            text.append(comm.LineBuffer(), static_cast<std::size_t>(comm.LineLength()) - 1);
          }
          return 0;
        }) {}
  // Text reaches the owner only as window messages, so the Qt event loop is pumped in 20 ms slices
  // until enough bytes have come or the deadline passes; only the count is checked, not the
  // content.
  bool waitFor(std::size_t bytes, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (text.size() < bytes && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return text.size() >= bytes;
  }
  std::string text;
  std::vector<int> lengths;
  MessageWindow window;
};

struct Link {
  // The members are built in the order they are declared: the pair exists before mapFor reads its
  // path, and comm exists before the Owner lambda captures it.
  Link() : comm(mapFor(pair)), owner(comm) {}
  static ComPortMap mapFor(const SocatPair& p) {
    ComPortMap map;
    map.assign(kCom, p.ourEnd());
    return map;
  }
  // The owner is set only after both steps succeed; if CreateEvents or OpenPort fails, the result
  // is false and no owner is set.
  bool open(unsigned speed = 115200) {
    // The refusal test's message reads 8, 0, 0 as "8N1".
    comm.SetParams(kCom, speed, 8, 0, 0);
    if (!comm.CreateEvents() || !comm.OpenPort()) return false;
    comm.SetOwner(owner.window.handle());
    return true;
  }
  SocatPair pair;
  CComm comm;
  Owner owner;
};

TEST(CommLink, LineFeedsArriveAsCarriageReturnLineFeed) {
  Link link;
  ASSERT_TRUE(link.pair.ok());
  ASSERT_TRUE(link.open());
  ASSERT_TRUE(link.pair.send("A\nB"));
  // The 3 bytes "A\nB" arrive as 4, because the lone line feed becomes CR LF.
  ASSERT_TRUE(link.owner.waitFor(4));
  EXPECT_EQ(link.owner.text, "A\r\nB");
  EXPECT_TRUE(link.comm.ClosePort());
}

TEST(CommLink, EightyLineFeedsFitTheLineBuffer) {
  Link link;
  ASSERT_TRUE(link.pair.ok());
  ASSERT_TRUE(link.open());
  ASSERT_TRUE(link.pair.send(std::string(80, '\n')));
  // 80 line feeds arrive as 160 bytes; each delivery holds at most all of them plus the NUL (161),
  // and its odd length shows no CR LF pair is split across deliveries.
  ASSERT_TRUE(link.owner.waitFor(160));
  std::string expected;
  for (int i = 0; i < 80; ++i) expected += "\r\n";
  EXPECT_EQ(link.owner.text, expected);
  for (int len : link.owner.lengths) {
    EXPECT_LE(len, 161);
    EXPECT_EQ(len % 2, 1) << "pairs plus the NUL";
  }
}

TEST(CommLink, ClosePortStopsTheThreadAndLaterBytesAreNotDelivered) {
  Link link;
  ASSERT_TRUE(link.pair.ok());
  ASSERT_TRUE(link.open());
  ASSERT_TRUE(link.pair.send("x"));
  ASSERT_TRUE(link.owner.waitFor(1));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(link.comm.ClosePort());
  // ClosePort has to stop the reader within this guard.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "guard";
  EXPECT_FALSE(link.comm.IsConnected());
  link.pair.send("late");
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(link.owner.text, "x");
  // It opens again on the same object (the peer may still hand over what it kept meanwhile).
  ASSERT_TRUE(link.open());
  ASSERT_TRUE(link.pair.send("y"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Bytes written while the port was closed may come first, so the loop waits for 'y' to be the
  // last byte; text holds "x" already, so back() is valid.
  while (link.owner.text.back() != 'y' && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(link.owner.text.back(), 'y');
  for (int len : link.owner.lengths) EXPECT_GE(len, 2) << "every delivery holds text and its NUL";
}

// Each refusal says which port and why; a later success leaves no error behind.
TEST(CommLink, OpenFailsForAnUnmappedMissingOrUnsupportedPortAndSaysWhy) {
  SocatPair pair;
  ASSERT_TRUE(pair.ok());
  ComPortMap map;
  map.assign(kCom, pair.ourEnd());
  map.assign(kCom + 1, "/nonexistent/tty");
  CComm comm(map);
  ASSERT_TRUE(comm.CreateEvents());
  comm.SetParams(0, 0, 8, 0, 0);  // no port listed: COM0 at speed 0
  EXPECT_FALSE(comm.OpenPort());
  EXPECT_EQ(comm.LastError().message(), "COM0: names no serial port of this machine");
  comm.SetParams(kCom + 1, 57600, 8, 0, 0);
  EXPECT_FALSE(comm.OpenPort());
  EXPECT_EQ(comm.LastError().path, "/nonexistent/tty");
  EXPECT_EQ(comm.LastError().error, ENOENT);
  // The map resolves, but the port itself rejects speed 0, and the message names its path.
  comm.SetParams(kCom, 0, 8, 0, 0);
  EXPECT_FALSE(comm.OpenPort());
  EXPECT_EQ(comm.LastError().message(), pair.ourEnd() + ": the port refuses 0 bit/s, 8N1");
  EXPECT_FALSE(comm.IsConnected());
  comm.SetParams(kCom, 57600, 8, 0, 0);
  EXPECT_TRUE(comm.OpenPort());
  // A success clears the error left by the failed opens before it.
  EXPECT_FALSE(comm.LastError().failed());
}

}  // namespace
