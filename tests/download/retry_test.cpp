// The retry rule: after a failed write, pause and try again, at most 3002 tries in all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "common/sha256.h"
#include "download/download_engine.h"
#include "tests/download/fakes.h"

namespace vantor::test {
namespace {

using download::DownloadEngine;
using download::SlotOutcome;

// Counts pauses by length.
class PauseCountingPanel : public RecordingPanel {
 public:
  using RecordingPanel::RecordingPanel;
  std::map<int, int> pausesOf;
  void pause(int milliseconds) override { ++pausesOf[milliseconds]; }
};

class RetryTest : public ::testing::Test {
 protected:
  Transcript log;
  PauseCountingPanel panel{log};
  FakeTransport usb{log};
  TempDir dir;
  void SetUp() override { usb.logWrites = false; }
};

TEST_F(RetryTest, WriteSucceedsWithinTheBudgetAndGivesUpAfterIt) {
  struct Case {
    int failures;  // first writes that fail
    bool ok;
    int tries;
    int pauses;
  };
  const Case cases[] = {
      {0, true, 1, 0},
      {1, true, 2, 1},
      {3000, true, 3001, 3000},
      {3001, true, 3002, 3001},     // the last retry succeeds
      {3002, false, 3002, 3002},    // never: 3002 tries, 3002 pauses
      {1000000, false, 3002, 3002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("failures " + std::to_string(c.failures));
    usb.writes = 0;
    panel.pausesOf.clear();
    usb.policy = [&](int index, std::size_t) { return index >= c.failures; };
    DownloadEngine engine(panel, usb);
    char name[32] = "PIPE00";
    auto pipe = usb.openFile(name);
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(engine.writeWithRetry(*pipe, data, sizeof data, 7), c.ok);
    EXPECT_EQ(usb.writes, c.tries);
    EXPECT_EQ(panel.pausesOf[7], c.pauses);
    EXPECT_EQ(panel.pausesOf.size(), 1u);
  }
}

// A pipe that died (a "fail" answer, no answer in time, a vanished device) takes nothing more:
// its write fails at once, without the pauses that a "retry" answer earns.
TEST_F(RetryTest, ADeadPipeEndsItsSlotAtOnceWithoutPauses) {
  writeBytes(dir.file("a.hdr"), makeDownloadFile(4097));
  writeBytes(dir.file("b.hdr"), makeDownloadFile(100));
  panel.paths[0] = dir.file("a.hdr");
  panel.paths[1] = dir.file("b.hdr");
  usb.failureKills = true;
  const struct {
    const char* what;
    int failingWrite;  // index of slot 0's write that kills its pipe
    std::vector<std::size_t> taken;
    SlotOutcome outcome;
  } cases[] = {
      {"preamble", 0, {}, SlotOutcome::PayloadFailed},
      {"second chunk", 2, {20, 2048}, SlotOutcome::PayloadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    usb.writes = 0;
    usb.delivered.clear();
    usb.sizes.clear();
    panel.pausesOf.clear();
    usb.policy = [&](int index, std::size_t) { return index != c.failingWrite; };
    const auto result = DownloadEngine(panel, usb).run();
    EXPECT_EQ(result.slots[0], c.outcome);
    EXPECT_EQ(panel.pausesOf[download::kPreamblePauseMs], 0);
    EXPECT_EQ(panel.pausesOf[download::kChunkPauseMs], 0);
    EXPECT_EQ(usb.sizes[0], c.taken);
    // The next slot has a pipe of its own and goes.
    EXPECT_EQ(result.slots[1], SlotOutcome::Sent);
    EXPECT_EQ(usb.sizes[1], (std::vector<std::size_t>{20, 100}));
  }
}

TEST_F(RetryTest, PreambleThatNeverGoesStillLetsThePayloadGo) {
  const auto file = makeDownloadFile(300);
  writeBytes(dir.file("a.hdr"), file);
  panel.paths[0] = dir.file("a.hdr");
  usb.policy = [](int, std::size_t size) { return size != 20; };
  const auto result = DownloadEngine(panel, usb).run();

  EXPECT_EQ(result.slots[0], SlotOutcome::PreambleFailed);
  EXPECT_EQ(panel.pausesOf[download::kPreamblePauseMs], 3002);
  EXPECT_EQ(panel.pausesOf[download::kChunkPauseMs], 0);
  EXPECT_EQ(usb.writes, 3003);
  EXPECT_EQ(usb.sizes[0], (std::vector<std::size_t>{300}));
  EXPECT_EQ(log.back(), "queued button on");
}

TEST_F(RetryTest, ChunkThatNeverGoesEndsItsSlotOnly) {
  writeBytes(dir.file("a.hdr"), makeDownloadFile(4097));
  writeBytes(dir.file("b.hdr"), makeDownloadFile(100));
  panel.paths[0] = dir.file("a.hdr");
  panel.paths[1] = dir.file("b.hdr");
  // Slot 0: the preamble and the first chunk go, then its pipe fails for good; a new pipe works.
  bool broken = false;
  usb.policy = [&](int index, std::size_t) {
    if (index == 2) broken = true;
    return !broken;
  };
  usb.onOpenFile = [&] { broken = false; };
  const auto result = DownloadEngine(panel, usb).run();

  EXPECT_EQ(result.slots[0], SlotOutcome::PayloadFailed);
  EXPECT_EQ(result.slots[1], SlotOutcome::Sent);
  EXPECT_EQ(panel.pausesOf[download::kChunkPauseMs], 3002);
  EXPECT_EQ(usb.writes, 2 + 3002 + 2);
  EXPECT_EQ(usb.sizes[0], (std::vector<std::size_t>{20, 2048}));
  EXPECT_EQ(usb.sizes[1], (std::vector<std::size_t>{20, 100}));
  // The digest names what the device took: the first chunk, not the one that never went.
  EXPECT_EQ(result.reports[0].sha256, common::Sha256::hex(usb.delivered[0].data() + 20, 2048));
  // One progress report for slot 0 (its first chunk), one for slot 1.
  std::vector<std::string> progress;
  for (const auto& e : log) {
    if (e.rfind("progress", 0) == 0) progress.push_back(e);
  }
  EXPECT_EQ(progress, (std::vector<std::string>{"progress 0 51", "progress 1 100"}));
  // Slot 0's pipe was closed before slot 1's was opened.
  std::vector<std::string> pipeEvents;
  for (const auto& e : log) {
    if (e == "close" || e.rfind("open", 0) == 0) pipeEvents.push_back(e);
  }
  EXPECT_EQ(pipeEvents, (std::vector<std::string>{"open PIPE00", "close", "open PIPE00", "close"}));
}

TEST_F(RetryTest, EachChunkHasItsOwnBudget) {
  writeBytes(dir.file("a.hdr"), makeDownloadFile(4097));
  panel.paths[0] = dir.file("a.hdr");
  // Every write fails 3001 times, then goes: the last retry of each succeeds.
  int failuresLeft = 3001;
  usb.policy = [&](int, std::size_t) {
    if (failuresLeft > 0) {
      --failuresLeft;
      return false;
    }
    failuresLeft = 3001;
    return true;
  };
  const auto result = DownloadEngine(panel, usb).run();
  EXPECT_EQ(result.slots[0], SlotOutcome::Sent);
  EXPECT_EQ(panel.pausesOf[download::kPreamblePauseMs], 3001);
  EXPECT_EQ(panel.pausesOf[download::kChunkPauseMs], 3 * 3001);
  EXPECT_EQ(usb.sizes[0], (std::vector<std::size_t>{20, 2048, 2048, 1}));
  // Each chunk counts once in the digest, however many tries it took.
  const auto file = makeDownloadFile(4097);
  EXPECT_EQ(result.reports[0].sha256, common::Sha256::hex(file.data() + 1024, 4097));
}

}  // namespace
}  // namespace vantor::test
