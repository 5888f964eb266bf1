// The simulator's small parts: the control parser, the journal line of a transfer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/control.h"
#include "sim/transfer.h"
#include "tests/support/temp_dir.h"

namespace vantor::sim {
namespace {

// Each accepted line fills verb, pipe, count or text. Each rejected line must return nothing and
// also leave a message in error.
TEST(ControlParser, AcceptsTheCommandsAndRejectsMalformedOnes) {
  std::string error;
  auto c = parseControl("refuse PIPE00 3", error);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->verb, ControlCommand::Refuse);
  EXPECT_EQ(c->pipe, "PIPE00");
  EXPECT_EQ(c->count, 3);
  // Without a count, count is -1. That is the "until allow" form SimProcess::refuse sends for a
  // negative count.
  c = parseControl("refuse dev", error);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->count, -1);
  c = parseControl("unplug-after 4096", error);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->verb, ControlCommand::UnplugAfter);
  EXPECT_EQ(c->count, 4096);
  c = parseControl("say a\\r\\nb\\\\c  d", error);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->text, "a\r\nb\\c  d");
  // Rejected lines: an empty line, an unknown verb, a byte count that is missing, negative or not
  // a number, an unknown pipe, a negative refuse count, allow with a count, and a word after
  // present.
  for (const char* bad : {"", "jump", "unplug-after", "unplug-after -1", "unplug-after 12x", "refuse PIPE07",
                          "refuse PIPE00 -2", "allow PIPE00 2", "present now"}) {
    // Clearing first means a message left by an earlier case cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(parseControl(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(TransferJournal, RunsOfEqualWritesAreCompressed) {
  const vantor::test::TempDir folder;
  FlashModel flash(folder / "transfer-journal-flash");
  Transfer t(flash);
  // A 20-byte first message is the preamble. Byte 2 is 3 and byte 3 is page 2, which the store
  // field shows as nand.bin.
  std::vector<std::uint8_t> pre(20, 0);
  pre[0] = '$';
  pre[2] = 3;
  pre[3] = 2;  // page 2
  std::vector<std::uint8_t> chunk(2048, 7);
  t.onMessage(pre.data(), pre.size());
  for (int i = 0; i < 3; ++i) t.onMessage(chunk.data(), chunk.size());
  t.onMessage(chunk.data(), 1);
  t.onMessage(chunk.data(), 0);
  const std::string line = t.journalLine(4, Transfer::End::Unplugged);
  // The hex starts 24 for '$', then the bytes 00, 03, 02 and 00.
  EXPECT_NE(line.find("transfer=4 kind=download preamble=2400030200"), std::string::npos) << line;
  // Consecutive equal sizes become size x count. The payload is 3×2048+1+0 = 6145, without the
  // 20-byte preamble.
  EXPECT_NE(line.find(" writes=20,2048x3,1,0 payload=6145 "), std::string::npos) << line;
  // Page 2 times 512 bytes per page gives the byte offset 1024.
  EXPECT_NE(line.find(" store=nand.bin@1024 end=unplugged"), std::string::npos) << line;
}

}  // namespace
}  // namespace vantor::sim
