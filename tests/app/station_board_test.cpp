// The station panel's picture of the line: a tile per device through plugging, downloading,
// unplugging and plugging in again, the bar over the release's slots, the counters and the rate.
#include <gtest/gtest.h>

#include "app/station_board.h"

namespace vantor::test {
namespace {

using app::DeviceTile;
using app::StationBoard;
using app::TileState;
using download::station::DeviceRecord;
using download::station::SlotRecord;
using download::station::StationDevice;

const StationDevice kA{"sim-1", "Q8A"};
const StationDevice kB{"sim-2", "Q8B"};

std::string states(const StationBoard& board) {
  std::string out;
  for (const DeviceTile& t : board.tiles())
    out += t.path + "=" + app::stateWord(t.state) + (t.attached ? "" : "(unplugged)") + " ";
  return out;
}

DeviceRecord record(const StationDevice& d, bool ok) {
  DeviceRecord r;
  r.path = d.path;
  r.serial = d.serial;
  r.ok = ok;
  SlotRecord fw{"F/W", "fw.hdr", true, 4096, "aa", ""};
  SlotRecord db{"GPS DB", "db.hdr", ok, ok ? 2048 : 1024, "bb", ok ? "" : "GPS DB: stopped at 50 % (1024 of 2048 bytes of db.hdr sent), device unplugged"};
  r.slots = {fw, db};
  return r;
}

TEST(StationBoard, ATileFollowsItsDeviceThroughPluggingDownloadingAndUnplugging) {
  StationBoard board({"fw.hdr", "db.hdr", "", ""});
  const auto t0 = StationBoard::Clock::now();
  board.begin(t0);
  board.attached({kA, kB});
  EXPECT_EQ(states(board), "sim-1=Waiting sim-2=Waiting ");
  board.started(kA);
  board.started(kB);

  // The bar runs over both slots: half of F/W is a quarter of the release.
  struct Step {
    const char* slot;
    long long position;
    int percent;
  } steps[] = {{"F/W", 50, 25}, {"F/W", 100, 50}, {"GPS DB", 40, 70}, {"GPS DB", 240, 100}, {"Voice", 10, 100}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.slot) + " " + std::to_string(s.position));
    board.progress(kA, s.slot, s.position);
    EXPECT_EQ(board.tile("sim-1")->percent, s.percent);
  }
  board.slotResult(kA, record(kA, true).slots[0]);
  EXPECT_EQ(board.tile("sim-1")->holds, std::vector<std::string>{"F/W: 4096 bytes sent, sha256 aa"});

  board.ended(kA, record(kA, true));
  board.attached({kA});  // sim-2 unplugged in the middle of its download
  board.ended(kB, record(kB, false));
  EXPECT_EQ(states(board), "sim-1=Done sim-2=Failed(unplugged) ");
  EXPECT_EQ(board.tile("sim-1")->holds,
            (std::vector<std::string>{"F/W: 4096 bytes sent, sha256 aa", "GPS DB: 2048 bytes sent, sha256 bb"}));
  EXPECT_EQ(board.tile("sim-2")->reason,
            "GPS DB: stopped at 50 % (1024 of 2048 bytes of db.hdr sent), device unplugged");
  EXPECT_EQ(board.done(), 1);
  EXPECT_EQ(board.failed(), 1);
  const auto rate = board.devicesPerHour(t0 + std::chrono::minutes(6));
  ASSERT_TRUE(rate);
  EXPECT_DOUBLE_EQ(*rate, 20.0);  // two devices in six minutes
  board.end(t0 + std::chrono::minutes(6));
  EXPECT_DOUBLE_EQ(*board.devicesPerHour(t0 + std::chrono::minutes(60)), 20.0) << "the rate stays once stopped";

  // A device still plugged in keeps its result; another one plugged in where one had gone gets
  // a fresh tile; a waiting tile goes with its device.
  const StationDevice other{"sim-2", "Q8C"};
  board.attached({kA, other});
  EXPECT_EQ(states(board), "sim-1=Done sim-2=Waiting ");
  EXPECT_EQ(board.tile("sim-2")->serial, "Q8C");
  EXPECT_TRUE(board.tile("sim-2")->holds.empty());
  board.attached({kA});
  EXPECT_EQ(states(board), "sim-1=Done ");
  board.attached({});
  EXPECT_EQ(states(board), "sim-1=Done(unplugged) ");

  board.begin(t0);
  EXPECT_TRUE(board.tiles().empty());
  EXPECT_EQ(board.done() + board.failed(), 0);
  EXPECT_FALSE(board.devicesPerHour(t0 + std::chrono::minutes(1))) << "no rate before a device has ended";
}

}  // namespace
}  // namespace vantor::test
