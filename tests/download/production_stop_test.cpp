// The production line under stress: Ctrl-C (once, twice, three times) to a station and to a
// download to every device, a log that cannot take its records (a full disk, a FIFO nobody
// reads, a folder, a read-only file), and a device that stops answering. In every case the
// command ends, no process of ours is left, and what is logged is what the devices hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/download/fakes.h"
#include "tests/download/production_bench.h"
#include "tests/install/run_program.h"
#include "tests/support/small_disk.h"

namespace vantor::test {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

const char* const kLabels[] = {"F/W", "GPS DB", "Voice", "Font"};
const char* const kOptions[] = {"--fw", "--db", "--voice", "--font"};

// The slots' files for every device: serial flash, each slot at an address of its own.
struct SlotFiles {
  std::vector<std::vector<std::uint8_t>> bytes;
  std::string arguments;  // "--fw F --db F ..."
  static std::uint32_t address(std::size_t slot) { return 0x1000 + 0x100000 * static_cast<std::uint32_t>(slot); }
  SlotFiles(const TempDir& dir, int slots, std::size_t payload) {
    for (int s = 0; s < slots; ++s) {
      bytes.push_back(makeDownloadFile(payload, 1, 2, address(static_cast<std::size_t>(s)), static_cast<unsigned>(s + 3)));
      const std::string path = dir.file("slot" + std::to_string(s) + ".hdr");
      writeBytes(path, bytes.back());
      arguments += std::string(" ") + kOptions[s] + " " + path;
    }
  }
};

// The log's lines as Python's json reads them: "device serial slot outcome bytes sha256" per slot.
const char* const kLogSlots = R"(import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    assert line.endswith("\n")
    r = json.loads(line)
    for s in r["slots"]:
        print(r["device"], r["serial"], s["slot"], s["outcome"], s.get("bytes", -1), s.get("sha256", "-"))
)";

// Each logged slot says what that device holds: the bytes and SHA-256 of its transfer in the
// journal and, in its flash, that prefix of the file; a slot logged without bytes never began.
void expectLogMatchesDevices(const std::string& logSlots, const Bench& bench, const SlotFiles& files,
                             std::size_t servedDevices) {
  std::istringstream in(logSlots);
  std::vector<std::string> devicesSeen;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string device, serial, slotA, outcome, sha;
    long long bytes = -1;
    fields >> device >> serial >> slotA;
    std::string slotLabel = slotA;
    if (slotA == "GPS") {  // "GPS DB"
      std::string rest;
      fields >> rest;
      slotLabel += " " + rest;
    }
    fields >> outcome >> bytes >> sha;
    SCOPED_TRACE(line);
    const auto at = std::find(bench.paths.begin(), bench.paths.end(), device);
    ASSERT_NE(at, bench.paths.end());
    const auto i = static_cast<std::size_t>(at - bench.paths.begin());
    EXPECT_EQ(serial, bench.serials[i]);
    if (std::find(devicesSeen.begin(), devicesSeen.end(), device) == devicesSeen.end()) devicesSeen.push_back(device);
    const auto slot = static_cast<std::size_t>(std::find(std::begin(kLabels), std::end(kLabels), slotLabel) - std::begin(kLabels));
    ASSERT_LT(slot, files.bytes.size());
    const auto transfers = settled(*bench.sims[i]);
    if (bytes < 0) {
      EXPECT_EQ(outcome, "failed");
      EXPECT_LE(transfers.size(), slot) << "a slot logged as not begun reached the device";
      continue;
    }
    ASSERT_GT(transfers.size(), slot);
    const SimTransfer& t = transfers[slot];
    EXPECT_EQ(t.payloadLength, static_cast<std::uint64_t>(bytes));
    EXPECT_EQ(t.sha256, sha);
    const auto& file = files.bytes[slot];
    EXPECT_EQ(outcome, static_cast<std::size_t>(bytes) == file.size() - 1024 ? "sent" : "failed");
    const auto flash = bench.sims[i]->readFlash(2, SlotFiles::address(slot), static_cast<std::size_t>(bytes));
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), file.begin() + 1024)) << "the flash holds what was logged";
  }
  EXPECT_EQ(devicesSeen.size(), servedDevices) << "one line per device served";
}

// Waits (at most 20 s) until `count` of the devices have a transfer open: their first slot is
// under way.
bool transfersUnderWay(Bench& bench, std::size_t count) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    std::size_t open = 0;
    for (auto& sim : bench.sims) open += sim->status()["connections"] != "0" ? 1 : 0;
    if (open >= count) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// Ctrl-C to a station or a download to every device while four devices take their images: each
// download ends at a chunk boundary, and the command ends only after each has ended and is
// logged, however many times Ctrl-C comes.
TEST(ProductionStop, CtrlCEndsEveryDownloadAtAChunkBoundaryAndTheCommandWaitsForEach) {
  const struct {
    const char* name;
    std::string mode;
    int signals;
    std::size_t working;  // devices served at once
  } cases[] = {
      {"all devices, Ctrl-C twice", "--all-devices", 2, 4},
      {"all devices, Ctrl-C three times", "--all-devices", 3, 4},
      {"station of all devices, Ctrl-C twice", "--station --all-devices", 2, 4},
      {"station, one at a time, Ctrl-C three times", "--station", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench(Bench::Road::Sim, 4);
    TempDir dir;
    const SlotFiles files(dir, 2, 300 * 1024);
    for (auto& sim : bench.sims) sim->command("rate 400000");  // most of a second per slot
    const std::string log = dir.file("line.jsonl");
    BackgroundRun run(bench, dir, "download " + c.mode + " --log " + log + files.arguments);
    ASSERT_TRUE(run.waitFor("-> Time", static_cast<int>(c.working))) << run.err();
    ASSERT_TRUE(transfersUnderWay(bench, c.working)) << "in the middle of the first slot: " << run.err();

    const auto first = std::chrono::steady_clock::now();
    for (int s = 0; s < c.signals; ++s) {
      if (s > 0) std::this_thread::sleep_for(50ms);
      run.signalGroup(SIGINT);
    }
    EXPECT_EQ(run.wait(30s), 1) << "ends by itself, never killed: " << run.err();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - first);
    RecordProperty("stop_ms", static_cast<int>(took.count()));
    std::cout << "[ stop     ] " << c.name << ": " << took.count() << " ms from the first Ctrl-C to the end\n";

    EXPECT_TRUE(processesMentioning(dir.path().string()).empty()) << "a download outlived the command";
    EXPECT_THAT(run.err(), HasSubstr("Stopping: " + std::to_string(c.working) + " download(s) end at a chunk boundary"));
    EXPECT_THAT(run.out(), HasSubstr(std::to_string(c.working) + " device(s): 0 done, " + std::to_string(c.working) + " failed"));
    std::vector<std::vector<std::string>> journals;
    for (auto& sim : bench.sims) journals.push_back(sim->journalLines());
    expectLogMatchesDevices(python(kLogSlots, log, dir), bench, files, c.working);
    std::this_thread::sleep_for(500ms);
    for (std::size_t i = 0; i < bench.sims.size(); ++i) {
      EXPECT_EQ(bench.sims[i]->journalLines(), journals[i]) << "nothing reaches a device after the end";
      for (const auto& t : bench.sims[i]->transfers()) EXPECT_EQ(t.end, "closed") << t.line;
    }
  }
}

// The log is opened and checked before the first device is served: anything but a regular file
// (or a new one) is refused by name at once, a FIFO nobody reads included, and nothing is sent.
TEST(ProductionStop, ALogThatCannotTakeRecordsIsRefusedBeforeAnythingIsSent) {
  Bench bench(Bench::Road::Sim, 1);
  TempDir dir;
  SmallDisk disk;
  const SlotFiles files(dir, 1, 3000);
  ASSERT_EQ(::mkfifo(dir.file("log.fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.file("logs"));
  // A read-only file: this user may not write it (root may write any file: for root, a file on
  // a read-only file system).
  std::string readOnly = dir.file("read-only.jsonl");
  std::string readOnlyWhy = "Permission denied";
  if (::geteuid() == 0) {
    readOnly = disk.available() ? disk.file("read-only.jsonl") : "";
    readOnlyWhy = "Read-only file system";
  }
  if (!readOnly.empty()) {
    writeText(readOnly, "{\"earlier\":true}\n");
    ::chmod(readOnly.c_str(), 0444);
    if (::geteuid() == 0 && !disk.makeReadOnly()) readOnly.clear();
  }
  const struct {
    const char* name;
    std::string log;
    std::string why;
  } cases[] = {
      {"FIFO", dir.file("log.fifo"), dir.file("log.fifo") + " is a FIFO, not a regular file"},
      {"folder", dir.file("logs"), dir.file("logs") + " is a folder, not a regular file"},
      {"device", "/dev/null", "/dev/null is a device, not a regular file"},
      {"read-only file", readOnly, readOnly + ": " + readOnlyWhy},
  };
  for (const auto& c : cases) {
    if (c.log.empty()) {
      std::cout << "[ skipped  ] " << c.name << ": " << disk.problem() << "\n";
      continue;
    }
    for (const std::string mode : {"", "--all-devices ", "--station "}) {
      SCOPED_TRACE(std::string(c.name) + ", " + (mode.empty() ? "one device" : mode));
      BackgroundRun run(bench, dir, "download " + mode + "--log " + c.log + files.arguments);
      EXPECT_EQ(run.wait(20s), 1) << "a log that cannot be written must not hold the command";
      EXPECT_THAT(run.err(), HasSubstr("vantor download: the log cannot be used: " + c.why));
    }
  }
  EXPECT_TRUE(settled(*bench.sims[0]).empty()) << "nothing may be sent";
  if (!readOnly.empty()) {
    EXPECT_EQ(readText(readOnly), "{\"earlier\":true}\n");
  }
}

// A log on a full disk: a record that does not fit is taken back whole (the log ends with its
// last complete line, never half a line for the next to run on from), the message says why in
// the system's words, and the station serves no further device it cannot log.
TEST(ProductionStop, ARecordTheDiskCannotHoldIsTakenBackAndSaysWhy) {
  const struct {
    const char* name;
    std::string mode;
    int devices;
    std::string message;
  } cases[] = {
      {"one device", "", 1, "vantor download: cannot write the log LOG: No space left on device; it ends with its last complete line"},
      {"all devices", "--all-devices ", 2,
       "cannot log [sim-1]: LOG: No space left on device; the log ends with its last complete line, and no further "
       "device is served"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallDisk disk;
    if (!disk.available()) GTEST_SKIP() << disk.problem();
    Bench bench(Bench::Road::Sim, c.devices);
    TempDir dir;
    const SlotFiles files(dir, 1, 3000);
    // Earlier lines that end 60 bytes short of a page, then a disk with no page left: a record
    // begins to go into those 60 bytes and cannot go on.
    const std::string log = disk.file("line.jsonl");
    std::string earlier;
    while (earlier.size() < 2 * 4096 - 60) earlier += std::string(std::min<std::size_t>(99, 2 * 4096 - 60 - earlier.size() - 1), 'e') + "\n";
    writeText(log, earlier);
    disk.fill();
    std::string expected = c.message;
    expected.replace(expected.find("LOG"), 3, log);
    const ProgramRun run = runProgram(bench.vantor("download " + c.mode + "--log " + log + files.arguments), dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(expected));
    EXPECT_EQ(readText(log), earlier) << "the log holds its earlier lines and nothing of the record";
    for (auto& sim : bench.sims) {
      const auto transfers = settled(*sim);
      ASSERT_EQ(transfers.size(), 1u) << "the devices got their images all the same";
      EXPECT_EQ(transfers[0].payloadLength, 3000u);
    }
  }
}

// A station whose log fills up stops serving: a device it could not log ends it.
TEST(ProductionStop, AStationThatCannotLogServesNoFurtherDevice) {
  SmallDisk disk;
  if (!disk.available()) GTEST_SKIP() << disk.problem();
  Bench bench(Bench::Road::Sim, 2, false);
  TempDir dir;
  const SlotFiles files(dir, 1, 3000);
  const std::string log = disk.file("line.jsonl");
  disk.fill();
  BackgroundRun station(bench, dir, "download --station --log " + log + files.arguments);
  ASSERT_TRUE(station.waitFor("Waiting for a device")) << station.err();
  bench.sims[0]->present();
  EXPECT_EQ(station.wait(30s), 1) << "the station ends by itself";
  EXPECT_THAT(station.err(), HasSubstr("cannot log [sim-1]: " + log + ": No space left on device"));
  bench.sims[1]->present();
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(settled(*bench.sims[1]).empty()) << "no device after one that could not be logged";
  EXPECT_EQ(readText(log), "");
}

// A device that stops answering in its first slot: a dead pipe has nothing to retry, so each
// slot ends at the send time-out with its reason, and the whole run lets go within seconds
// (about 8 to 13 s with the default time-outs). The bound below is only a guard, far from that
// figure and far below what the retry pauses on a dead pipe cost (over 70 s for four slots).
TEST(ProductionStop, ADeviceThatStallsInItsFirstSlotEndsItsFourSlotsWithoutRetryPauses) {
  for (const auto road : kRoads) {
    SCOPED_TRACE(roadName(road));
    Bench bench(road, 1);
    TempDir dir;
    const SlotFiles files(dir, 4, 50 * 2048);
    bench.sims[0]->command("stall-after " + std::to_string(20 + 10 * 2048));
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun run = runProgram(bench.vantor("download" + files.arguments), dir.path());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    RecordProperty(std::string("stalled_ms_") + (road == Bench::Road::Sim ? "sim" : "usb"), static_cast<int>(took.count()));
    std::cout << "[ stalled  ] " << roadName(road) << ": four slots ended in " << took.count() << " ms\n";
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("F/W: stopped at 20 % (20480 of 102400 bytes of " + dir.file("slot0.hdr") + " sent), timed out"));
    for (int s = 1; s < 4; ++s) {
      EXPECT_THAT(run.err, HasSubstr(std::string(kLabels[s]) + ": stopped at 0 % (0 of 102400 bytes of " +
                                     dir.file("slot" + std::to_string(s) + ".hdr") + " sent), timed out"));
    }
    EXPECT_LT(took, 45s) << "the slots spent the retry pauses on a dead pipe";
    bench.sims[0]->resume();
  }
}

}  // namespace
}  // namespace vantor::test
