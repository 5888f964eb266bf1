// The download engine against a recording panel and a fake USB transport.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <new>

#include "common/sha256.h"
#include "download/download_engine.h"
#include "download/status_lines.h"
#include "tests/download/cut_short_cases.h"
#include "tests/download/fakes.h"

namespace vantor::test {
namespace {

using download::DownloadEngine;
using download::SlotOutcome;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class EngineTest : public ::testing::Test {
 protected:
  Transcript log;
  RecordingPanel panel{log};
  FakeTransport usb{log};
  TempDir dir;

  // Writes a file for a slot and returns its bytes.
  std::vector<std::uint8_t> put(int slot, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir.file("slot" + std::to_string(slot) + ".hdr");
    writeBytes(path, bytes);
    panel.paths[slot] = path;
    return bytes;
  }

  download::DownloadResult run() { return DownloadEngine(panel, usb).run(); }

  // The transcript after the start (the queued and the direct button state, the bar resets).
  Transcript body() const {
    return Transcript(log.begin() + 10, log.end());
  }
  std::vector<std::string> matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : log) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }
};

const Transcript kStart = {"queued button off", "button off", "range 0 0..100", "pos 0 0",
                           "range 1 0..100", "pos 1 0",  "range 2 0..100", "pos 2 0",
                           "range 3 0..100", "pos 3 0"};

TEST_F(EngineTest, OneSlotWholeCommandInOrder) {
  const auto file = put(2, makeDownloadFile(4097, 1, 3, 0x10));
  const auto result = run();

  Transcript expected = kStart;
  for (const char* e :
       {"line -> port: USB", "line -> flash memory: NAND", "line -> start address: 0x00002000",
        "line -> file size: 4097 bytes", "line -> Time : 2026/3/7/9/5/0 ", "open PIPE00",
        "write 20", "write 2048", "progress 2 51", "write 2048", "progress 2 102", "write 1", "progress 2 102",
        "close", "button on", "queued button on"}) {
    expected.push_back(e);
  }
  EXPECT_THAT(log, ElementsAreArray(expected));
  EXPECT_EQ(result.slots[2], SlotOutcome::Sent);
  EXPECT_FALSE(result.anyFailed());

  // The device got bytes 0..19 and everything from byte 1024.
  std::vector<std::uint8_t> want(file.begin(), file.begin() + 20);
  want.insert(want.end(), file.begin() + 1024, file.end());
  ASSERT_EQ(usb.delivered.size(), 1u);
  EXPECT_EQ(usb.delivered[0], want);
}

// The digest of what the device took does not depend on the transport running the hook it is
// given with each write.
TEST_F(EngineTest, TheDigestCountsEveryChunkTakenWhetherOrNotTheTransportRunsItsHook) {
  for (const bool runsHook : {true, false}) {
    SCOPED_TRACE(runsHook ? "hook run" : "hook never run");
    usb.runsHook = runsHook;
    const auto file = put(2, makeDownloadFile(4097, 1, 3, 0x10));
    const auto result = run();
    ASSERT_EQ(result.slots[2], SlotOutcome::Sent);
    EXPECT_EQ(result.reports[2].sha256, common::Sha256::hex(file.data() + 1024, file.size() - 1024));
  }
}

struct ProgressCase {
  std::size_t payload;
  std::vector<std::size_t> writes;  // after the preamble
  std::vector<std::string> progress;
};

TEST_F(EngineTest, ProgressValuesAndChunking) {
  const ProgressCase cases[] = {
      {0, {0}, {"progress 0 0"}},
      {150, {150}, {"progress 0 150"}},
      {250, {250}, {"progress 0 125"}},
      {4097, {2048, 2048, 1}, {"progress 0 51", "progress 0 102", "progress 0 102"}},
      {10000, {2048, 2048, 2048, 2048, 1808}, {"progress 0 20", "progress 0 40", "progress 0 61", "progress 0 81",
                                               "progress 0 100"}},
      {2048, {2048}, {"progress 0 102"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("payload " + std::to_string(c.payload));
    log.clear();
    usb.sizes.clear();
    usb.delivered.clear();
    put(0, makeDownloadFile(c.payload));
    run();
    std::vector<std::size_t> expected{20};
    expected.insert(expected.end(), c.writes.begin(), c.writes.end());
    ASSERT_EQ(usb.sizes.size(), 1u);
    EXPECT_EQ(usb.sizes[0], expected);
    EXPECT_EQ(matching("progress"), c.progress);
  }
}

// The file is read in pieces while it is sent; one that changes meanwhile is never reported as
// sent: cut short when it no longer holds the next piece, or found out at the end.
TEST_F(EngineTest, AFileThatChangesWhileSentIsReported) {
  struct Case {
    const char* name;
    bool truncate;  // else rewritten in place with other bytes
    long long sent;  // payload bytes the device took
  };
  // Truncated while chunk 2 goes: chunk 3 was read with it, chunk 4 is no longer there.
  const Case cases[] = {{"truncated", true, 6144}, {"rewritten", false, 10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    usb.delivered.clear();
    usb.sizes.clear();
    usb.writes = 0;
    const auto file = put(0, makeDownloadFile(10000));
    // An old time stamp, so the rewrite shows even within the clock's resolution.
    std::filesystem::last_write_time(panel.paths[0], std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    usb.policy = [&](int index, std::size_t) {
      if (index == 2) {  // once the first chunk went
        if (c.truncate) {
          std::filesystem::resize_file(panel.paths[0], 1024 + 3000);
        } else {
          writeBytes(panel.paths[0], makeDownloadFile(10000, 1, 2, 0, 9));
        }
      }
      return true;
    };
    DownloadEngine engine(panel, usb);
    engine.setWindowSize(4096);  // pieces smaller than the file
    const auto result = engine.run();
    EXPECT_EQ(result.slots[0], SlotOutcome::FileChanged);
    EXPECT_EQ(result.reports[0].sent, c.sent);
    EXPECT_TRUE(result.anyFailed());
    EXPECT_THAT(download::slotResultLine(0, result.reports[0], panel.paths[0]),
                ::testing::EndsWith("changed while it was sent"));
  }
}

TEST_F(EngineTest, AStopRequestEndsTheTransferAtAChunkBoundaryAndSendsNoLaterSlot) {
  class StoppingPanel : public RecordingPanel {
   public:
    using RecordingPanel::RecordingPanel;
    int asked = 0;
    int stopAt = 3;
    std::vector<std::string> ended;
    bool stopRequested() const override { return ++const_cast<StoppingPanel*>(this)->asked > stopAt; }
    void slotEnded(int slot, const download::SlotReport& r) override {
      ended.push_back(download::slotResultLine(slot, r, paths[slot]));
    }
  };
  StoppingPanel stopping(log);
  stopping.paths[0] = dir.file("a.hdr");
  stopping.paths[1] = dir.file("b.hdr");
  writeBytes(stopping.paths[0], makeDownloadFile(10000));
  writeBytes(stopping.paths[1], makeDownloadFile(100));
  // Asked before slot 0 and before each of its chunks: the third chunk is not sent.
  const auto result = DownloadEngine(stopping, usb).run();
  EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::Stopped, SlotOutcome::NotReached,
                                        SlotOutcome::Unused, SlotOutcome::Unused));
  ASSERT_EQ(usb.sizes.size(), 1u);
  EXPECT_EQ(usb.sizes[0], (std::vector<std::size_t>{20, 2048, 2048}));
  EXPECT_THAT(stopping.ended, ElementsAre("F/W: stopped at 40 % (4096 of 10000 bytes of " + stopping.paths[0] +
                                              " sent) on request",
                                          "GPS DB: " + stopping.paths[1] + " not sent"));
  EXPECT_EQ(log.back(), "queued button on");  // the command still ends as usual
}

TEST(StatusLines, FieldsOfTheRecord) {
  struct Case {
    std::uint8_t port, kind;
    std::uint32_t address;
    std::int32_t size;
    std::array<const char*, 4> lines;
  };
  const Case cases[] = {
      {1, 1, 0x10, 100, {"-> port: USB", "-> flash memory: e-flash", "-> start address: 0x00000010",
                         "-> file size: 100 bytes"}},
      {0, 2, 0xDEADBEEF, 0, {"-> port: UART", "-> flash memory: Serial",
                             "-> start address: 0xdeadbeef", "-> file size: 0 bytes"}},
      {7, 3, 0x10, -1, {"-> port: USB", "-> flash memory: NAND", "-> start address: 0x00002000",
                        "-> file size: -1 bytes"}},
      // NAND pages beyond 32 bits of bytes: kept to 32 bits.
      {1, 3, 0x00FFFFFF, 5, {"-> port: USB", "-> flash memory: NAND",
                             "-> start address: 0xfffffe00", "-> file size: 5 bytes"}},
      // No text for other kinds: the line before repeats; 0x83 is negative, so not NAND.
      {0, 0, 0x10, 1, {"-> port: UART", "-> port: UART", "-> start address: 0x00000010",
                       "-> file size: 1 bytes"}},
      {1, 0x83, 0x10, 1, {"-> port: USB", "-> port: USB", "-> start address: 0x00000010",
                          "-> file size: 1 bytes"}},
  };
  for (const auto& c : cases) {
    format::DownloadHeader h;
    h.port = c.port;
    h.flashKind = c.kind;
    h.startAddress = c.address;
    h.size = c.size;
    const auto lines = download::slotStatusLines(h, {2031, 12, 31, 23, 59, 58});
    EXPECT_THAT(lines, ElementsAre(c.lines[0], c.lines[1], c.lines[2], c.lines[3],
                                   "-> Time : 2031/12/31/23/59/58 "));
  }
}

TEST_F(EngineTest, UartPortByteStillGoesOverUsb) {
  put(0, makeDownloadFile(10, /*port=*/0));
  EXPECT_EQ(run().slots[0], SlotOutcome::Sent);
  EXPECT_EQ(matching("line -> port").front(), "line -> port: UART");
  EXPECT_THAT(matching("open"), ElementsAre("open PIPE00"));
  EXPECT_EQ(usb.sizes[0], (std::vector<std::size_t>{20, 10}));
}

TEST_F(EngineTest, BadHeadersSkipOnlyTheirSlot) {
  auto bad = makeDownloadFile(100);
  bad[0] = '#';
  put(0, bad);
  put(1, makeDownloadFile(100));
  put(2, std::vector<std::uint8_t>(14, '$'));  // one byte short of the record
  put(3, makeDownloadFile(100));
  const auto result = run();

  EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::NoHeader, SlotOutcome::Sent,
                                        SlotOutcome::FileReadError, SlotOutcome::Sent));
  EXPECT_TRUE(result.anyFailed());
  // "No HDR file!" comes first, then slot 1 is logged and sent.
  const Transcript b = body();
  EXPECT_EQ(b.front(), "box No HDR file!");
  EXPECT_EQ(b[1], "line -> port: USB");
  const auto readError = std::find(b.begin(), b.end(), "box File read error!");
  ASSERT_NE(readError, b.end());
  EXPECT_EQ(*(readError - 1), "close");  // after slot 1's transfer
  EXPECT_EQ(usb.delivered.size(), 2u);
  EXPECT_EQ(log.back(), "queued button on");
}

TEST_F(EngineTest, AllPathsEmptyOrMissing) {
  panel.paths[1] = dir.file("no-such-file.hdr");
  panel.paths[3] = dir.path().string();  // a folder is no file
  const auto result = run();
  Transcript expected = kStart;
  expected.push_back("button on");
  expected.push_back("queued button on");
  EXPECT_EQ(log, expected);
  EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::Unused, SlotOutcome::NotOpened,
                                        SlotOutcome::Unused, SlotOutcome::NotOpened));
  EXPECT_EQ(panel.presenceReads, 0);
}

TEST_F(EngineTest, NoDeviceEndsTheCommandAfterTheSlotsLines) {
  put(0, makeDownloadFile(10));
  put(1, makeDownloadFile(10));
  put(2, makeDownloadFile(10));
  put(3, makeDownloadFile(10));
  panel.presence = {true, false};  // changed while slot 0 was going (inside a box, say)
  const auto result = run();

  EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::Sent, SlotOutcome::NoDevice,
                                        SlotOutcome::NotReached, SlotOutcome::NotReached));
  EXPECT_EQ(panel.presenceReads, 2);
  EXPECT_THAT(matching("open"), ElementsAre("open PIPE00"));
  EXPECT_EQ(matching("line").size(), 10u);
  // Slot 1's lines, then the box, the button, and nothing more: no closing post.
  const Transcript tail(log.end() - 3, log.end());
  EXPECT_THAT(tail, ElementsAre("line -> Time : 2026/3/7/9/5/0 ", "box USB disconnect!\n\nCheck USB!",
                                "button on"));
}

TEST_F(EngineTest, PipeThatCannotBeOpenedSkipsOnlyThatSlot) {
  put(0, makeDownloadFile(10));
  put(1, makeDownloadFile(10));
  usb.refuseOpens = 1;
  usb.refusal = "librz8usb.so cannot be loaded: not found";
  const auto result = run();
  EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::PipeNotOpened, SlotOutcome::Sent,
                                        SlotOutcome::Unused, SlotOutcome::Unused));
  // The slot's line says why, when the transport knows.
  EXPECT_THAT(download::slotResultLine(0, result.reports[0], panel.paths[0]),
              ::testing::EndsWith("the device's pipe could not be opened, librz8usb.so cannot be loaded: not found"));
  EXPECT_EQ(matching("error-box"), (std::vector<std::string>{"error-box Can't open USB device.\n"}));
  EXPECT_THAT(matching("open"), ElementsAre("open PIPE00", "open PIPE00"));
}

TEST_F(EngineTest, FileShorterThanItsHeaderAreaIsSkippedWithoutTouchingTheDevice) {
  auto shortFile = makeDownloadFile(0);
  shortFile.resize(1023);
  put(0, shortFile);
  put(1, makeDownloadFile(0));  // exactly 1024 bytes: preamble and one empty write
  const auto result = run();
  EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::TooShort, SlotOutcome::Sent,
                                        SlotOutcome::Unused, SlotOutcome::Unused));
  const Transcript b = body();
  ASSERT_FALSE(b.empty());
  EXPECT_THAT(b[0], HasSubstr("box File too short!"));
  EXPECT_THAT(b[0], HasSubstr("1023 bytes"));
  EXPECT_EQ(b[1], "line -> port: USB");  // slot 1 follows
  EXPECT_EQ(matching("line").size(), 5u);
  ASSERT_EQ(usb.sizes.size(), 1u);
  EXPECT_EQ(usb.sizes[0], (std::vector<std::size_t>{20, 0}));
  EXPECT_EQ(matching("progress"), (std::vector<std::string>{"progress 1 0"}));
}

TEST_F(EngineTest, AFileThatShrankBelowItsHeaderAreaSinceTheCheckIsNotSent) {
  put(0, makeDownloadFile(5000));
  put(1, makeDownloadFile(10));
  bool shrunk = false;
  usb.onOpenFile = [&] {  // between the header check and the transfer
    if (!shrunk) std::filesystem::resize_file(panel.paths[0], 600);
    shrunk = true;
  };
  const auto result = run();
  EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::TooShort, SlotOutcome::Sent, SlotOutcome::Unused,
                                        SlotOutcome::Unused));
  ASSERT_EQ(usb.sizes.size(), 2u);
  EXPECT_TRUE(usb.sizes[0].empty()) << "nothing of it may reach the device";
  EXPECT_THAT(matching("box"), ElementsAre(HasSubstr("File too short!")));
}

// A file with less payload than its header says is refused before its pipe is opened: a message
// naming the slot, the file and both sizes, and a result line that says the same; the next
// slot goes on.
TEST(EngineCutShort, AFileCutShortIsRefusedByNameAndNothingOfItIsSent) {
  for (const CutShortFile& c : kCutShortFiles) {
    SCOPED_TRACE(c.name);
    Transcript log;
    RecordingPanel panel{log};
    FakeTransport usb{log};
    TempDir dir;
    panel.paths[1] = dir.file("db.hdr");
    writeBytes(panel.paths[1], cutShortBytes(c));
    panel.paths[2] = dir.file("voice.hdr");
    writeBytes(panel.paths[2], makeDownloadFile(100));
    const auto result = DownloadEngine(panel, usb).run();
    EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::Unused, SlotOutcome::CutShort, SlotOutcome::Sent,
                                          SlotOutcome::Unused));
    EXPECT_TRUE(result.anyFailed());
    std::vector<std::string> boxes;
    for (const auto& e : log) {
      if (e.rfind("box ", 0) == 0) boxes.push_back(e);
    }
    EXPECT_THAT(boxes, ElementsAre("box GPS DB: " + panel.paths[1] + " is cut short: " + c.reason +
                                   ".\n\nNothing of it was sent."));
    EXPECT_EQ(download::slotResultLine(1, result.reports[1], "db.hdr"),
              std::string("GPS DB: db.hdr not sent, it is cut short: ") + c.reason);
    ASSERT_EQ(usb.delivered.size(), 1u) << "only the voice slot's pipe is opened";
    EXPECT_EQ(usb.delivered[0].size(), 20u + 100u);
  }
}

// What a whole file may hold other than its size field says is still sent as it is: a NAND
// package's size counts whole pages while its data is packed (the image package of one 7-byte
// picture at 0x1000 says 512 and holds 13), one byte per page is the least, and a payload longer
// than the size field goes out whole, as it always did.
TEST(EngineCutShort, WholeFilesWhoseSizeFieldDiffersFromTheirPayloadAreSent) {
  const struct {
    const char* name;
    std::uint8_t kind;
    std::int32_t size;
    std::size_t onDisk;
  } cases[] = {
      {"NAND image of one small picture", 3, 512, 13},
      {"NAND with one byte for each page", 3, 300000, 586},
      {"Serial flash with more than its size", 2, 64, 100},
      {"e-flash with exactly its size", 1, 4096, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Transcript log;
    RecordingPanel panel{log};
    FakeTransport usb{log};
    TempDir dir;
    panel.paths[0] = dir.file("fw.hdr");
    const std::vector<std::uint8_t> bytes = cutShortBytes({c.name, 1, c.kind, 0x1000, c.size, c.onDisk, ""});
    writeBytes(panel.paths[0], bytes);
    const auto result = DownloadEngine(panel, usb).run();
    EXPECT_EQ(result.slots[0], SlotOutcome::Sent);
    ASSERT_EQ(usb.delivered.size(), 1u);
    EXPECT_EQ(usb.delivered[0].size(), 20u + c.onDisk);
  }
}

// Cut short between the header check and the transfer: refused when the file is opened for it,
// the pipe closed again with nothing written.
TEST_F(EngineTest, AFileCutShortSinceTheCheckIsNotSent) {
  put(0, makeDownloadFile(5000, 1, 2));
  put(1, makeDownloadFile(10));
  bool cut = false;
  usb.onOpenFile = [&] {
    if (!cut) std::filesystem::resize_file(panel.paths[0], 1024 + 4999);
    cut = true;
  };
  const auto result = run();
  EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::CutShort, SlotOutcome::Sent, SlotOutcome::Unused,
                                        SlotOutcome::Unused));
  ASSERT_EQ(usb.sizes.size(), 2u);
  EXPECT_TRUE(usb.sizes[0].empty()) << "nothing of it may reach the device";
  EXPECT_THAT(matching("box"), ElementsAre(HasSubstr("only 4999 bytes follow its header area")));
}

// A file that cannot be opened again for its transfer (gone, or a folder now, since the header
// check): the slot is not sent, and its line says why, as the system said it.
TEST_F(EngineTest, AFileThatCannotBeReadForItsTransferSaysWhy) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> spoil;
    const char* reason;
  } cases[] = {
      {"removed", [](const std::string& path) { std::filesystem::remove(path); }, "No such file or directory"},
      {"a folder now",
       [](const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    put(0, makeDownloadFile(5000));
    put(1, makeDownloadFile(10));
    bool spoilt = false;
    usb.onOpenFile = [&] {  // between the header check and the transfer
      if (!spoilt) c.spoil(panel.paths[0]);
      spoilt = true;
    };
    const auto result = run();
    EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::FileUnreadable, SlotOutcome::Sent, SlotOutcome::Unused,
                                          SlotOutcome::Unused));
    EXPECT_EQ(download::slotResultLine(0, result.reports[0], "slot0.hdr"),
              std::string("F/W: slot0.hdr not sent, it cannot be read: ") + c.reason);
    std::filesystem::remove_all(panel.paths[0]);
  }
}

// A file that cannot be read once some of it went out says what the device holds; before the
// first chunk, that it was not sent.
TEST(SlotResultLine, AFileUnreadableInTheMiddleOfItsTransferSaysWhatTheDeviceHolds) {
  download::SlotReport report;
  report.outcome = SlotOutcome::FileUnreadable;
  report.reason = "Input/output error";
  report.payload = 8000;
  report.sent = 4096;
  EXPECT_EQ(download::slotResultLine(0, report, "fw.hdr"),
            "F/W: stopped at 51 % (4096 of 8000 bytes of fw.hdr sent), it cannot be read: Input/output error");
  report.sent = 0;
  EXPECT_EQ(download::slotResultLine(0, report, "fw.hdr"), "F/W: fw.hdr not sent, it cannot be read: Input/output error");
}

TEST_F(EngineTest, NoBufferForTheFileIsLoggedAndTheSlotDropped) {
  // A sparse file far beyond memory, with an engine that would hold it whole: no buffer of
  // its size can be had.
  constexpr std::size_t kHuge = std::size_t{1} << 40;
  {
    std::unique_ptr<std::uint8_t[]> probe(new (std::nothrow) std::uint8_t[kHuge]);
    if (probe) GTEST_SKIP() << "this machine hands out a 1 TiB buffer";
  }
  const std::string huge = dir.file("huge.hdr");
  writeBytes(huge, makeDownloadFile(0));
  std::filesystem::resize_file(huge, kHuge);
  panel.paths[0] = huge;
  put(1, makeDownloadFile(10));
  DownloadEngine engine(panel, usb);
  engine.setWindowSize(kHuge);
  const auto result = engine.run();

  EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::NoMemory, SlotOutcome::Sent,
                                        SlotOutcome::Unused, SlotOutcome::Unused));
  EXPECT_THAT(matching("line [ERROR"),
              ElementsAre("line [ERROR:Memory Allocation Fail:(1099511627776)]\n"));
  ASSERT_EQ(usb.sizes.size(), 2u);
  EXPECT_TRUE(usb.sizes[0].empty());
  EXPECT_THAT(matching("box"), ElementsAre());
}

}  // namespace
}  // namespace vantor::test
