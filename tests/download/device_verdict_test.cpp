// `vantor download` against a device that is quick, slow, fails once, is unplugged or stops
// answering, on both roads into the simulator: the library's sim backend, and its real-device
// backend through the libusb stand-in. In every case the verdict must match what the device
// holds: exit 0 exactly when the device holds every slot's payload, in slot order; otherwise a
// note naming the slot, a non-zero exit, and for each slot at most one clean prefix of its
// payload (nothing skipped, repeated or interleaved).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/download/fakes.h"
#include "tests/install/run_program.h"
#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

enum class Road { Sim, Usb };
enum class Fault {
  None,
  Io,            // one write the device refuses, taking nothing: retried, then it goes
  Unplug,        // the device goes away before taking the chunk
  Stall,         // the device stops answering before taking the chunk
  StandInGone,   // usb road: the stand-in finds the device gone at that transfer
  StandInStall,  // usb road: the stand-in's device takes nothing from that transfer on
  AccessDenied,  // usb road: the device cannot be opened
};
enum class Where { First, Middle, Last };

struct Case {
  std::string name;
  Road road;
  int slots;       // 1: F/W only; 4: all four
  bool slow;       // the device takes 5 ms per write
  Fault fault;
  int faultSlot;   // the slot whose chunk meets the fault
  Where where;     // which of its payload chunks
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Payload of each slot: 4 whole chunks and a short one, so its writes are 20, 2048 x 4, 700.
constexpr std::size_t kPayload = 4 * 2048 + 700;
constexpr int kChunks = 5;
constexpr int kMessagesPerSlot = 1 + kChunks;
const char* const kLabels[] = {"F/W", "GPS DB", "Voice", "Font"};
const char* const kOptions[] = {"--fw", "--db", "--voice", "--font"};

class DeviceVerdict : public ::testing::TestWithParam<Case> {};

TEST_P(DeviceVerdict, ExitStatusMatchesWhatTheDeviceHolds) {
  const Case& c = GetParam();
  SimProcess sim;
  TempDir dir;

  // The slots' files: serial flash, each at its own address, each payload its own pattern.
  std::vector<std::vector<std::uint8_t>> files;
  std::string args;
  for (int slot = 0; slot < c.slots; ++slot) {
    files.push_back(makeDownloadFile(kPayload, 1, 2, 0x10000u * static_cast<unsigned>(slot + 1),
                                     static_cast<unsigned>(slot + 7)));
    const std::string path = dir.file("slot" + std::to_string(slot) + ".hdr");
    writeBytes(path, files.back());
    args += std::string(" ") + kOptions[slot] + " " + path;
  }

  // Which message of the whole run (counted from 1) meets the fault, and the bytes before it.
  const int chunk = c.where == Where::First ? 1 : c.where == Where::Middle ? 3 : kChunks;
  const int message = c.faultSlot * kMessagesPerSlot + 1 + chunk;
  std::size_t before = 0;
  for (int m = 1; m < message; ++m) {
    const int inSlot = (m - 1) % kMessagesPerSlot;
    before += inSlot == 0 ? 20 : inSlot < kChunks ? 2048 : kPayload - 4 * 2048;
  }

  std::string env = "RZ8USB_SEND_TIMEOUT_MS=300 ";
  if (c.road == Road::Usb) {
    env += "RZ8USB_BACKEND=usb LD_LIBRARY_PATH=" + std::string(VANTOR_LIB_DIR) + "/fakeusb FAKEUSB_SIM_DIR=" +
           sim.dir() + " ";
  } else {
    env += "RZ8USB_BACKEND=sim Q8NV_SIM_DIR=" + sim.dir() + " ";
  }
  if (c.slow) {
    if (c.road == Road::Usb) env += "FAKEUSB_DELAY_MS=5 ";
    else sim.command("slow 5");
  }
  switch (c.fault) {
    case Fault::None: break;
    case Fault::Io:
      if (c.road == Road::Usb) env += "FAKEUSB_FAIL_OUT=" + std::to_string(message) + ":io ";
      else sim.command("fail-write " + std::to_string(message));
      break;
    case Fault::Unplug: sim.unplugAfter(before); break;
    case Fault::Stall: sim.command("stall-after " + std::to_string(before)); break;
    case Fault::StandInGone: env += "FAKEUSB_FAIL_OUT=" + std::to_string(message) + ":nodev "; break;
    case Fault::StandInStall: env += "FAKEUSB_STALL_FROM=" + std::to_string(message) + " "; break;
    case Fault::AccessDenied: env += "FAKEUSB_ACCESS=denied "; break;
  }

  const auto started = std::chrono::steady_clock::now();
  const ProgramRun run = runProgram("env " + env + VANTOR_BIN_DIR + "/vantor download" + args, dir.path());
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, 90s) << "guard: a failing slot ends within seconds";
  if (c.fault == Fault::Stall) sim.resume();  // what the stalled device kept, it now takes

  // Everything the device took: each transfer ended and journalled.
  for (int i = 0; i < 500 && sim.status()["connections"] != "0"; ++i) std::this_thread::sleep_for(10ms);
  const std::vector<SimTransfer> transfers = sim.transfers();

  // The device holds, per slot in order, at most one clean prefix of that slot's payload.
  int lastSlot = -1;
  std::vector<std::uint64_t> held(static_cast<std::size_t>(c.slots), 0);
  for (const SimTransfer& t : transfers) {
    if (t.kind == "empty") continue;
    ASSERT_EQ(t.kind, "download") << t.line;
    int slot = -1;
    for (int s = 0; s < c.slots; ++s) {
      if (t.preamble == std::vector<std::uint8_t>(files[s].begin(), files[s].begin() + 20)) slot = s;
    }
    ASSERT_GE(slot, 0) << "a preamble of no slot: " << t.line;
    EXPECT_GT(slot, lastSlot) << "slots out of order or sent twice";
    lastSlot = slot;
    const auto& file = files[static_cast<std::size_t>(slot)];
    ASSERT_LE(t.payloadLength, kPayload) << t.line;
    EXPECT_EQ(t.sha256, sha256Hex(file.data() + 1024, t.payloadLength)) << "not a clean prefix: " << t.line;
    const auto flash = sim.readFlash(2, 0x10000u * static_cast<unsigned>(slot + 1), t.payloadLength);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), file.begin() + 1024)) << "flash differs";
    held[static_cast<std::size_t>(slot)] = t.payloadLength;
  }
  const bool all = std::all_of(held.begin(), held.end(), [](std::uint64_t n) { return n == kPayload; });

  const bool expectAll = c.fault == Fault::None || c.fault == Fault::Io;
  EXPECT_EQ(all, expectAll) << run.err;
  EXPECT_EQ(run.status == 0, all) << "the verdict does not match the device\n" << run.err;
  if (all) {
    for (int slot = 0; slot < c.slots; ++slot) {
      const auto& file = files[static_cast<std::size_t>(slot)];
      EXPECT_THAT(run.out, HasSubstr(std::string(kLabels[slot]) + ": " + std::to_string(kPayload) + " bytes sent, sha256 " +
                                     sha256Hex(file.data() + 1024, kPayload) + "\n"));
    }
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(run.status, 1);
    const int failed = c.fault == Fault::AccessDenied ? 0 : c.faultSlot;
    EXPECT_THAT(run.err, HasSubstr(std::string("vantor download: ") + kLabels[failed] + ": ")) << run.err;
    if (c.fault != Fault::AccessDenied) {
      // The slot that met the fault says how far it got: the chunks before the fault.
      const std::size_t sent = static_cast<std::size_t>(chunk - 1) * 2048;
      EXPECT_THAT(run.err, HasSubstr("(" + std::to_string(sent) + " of " + std::to_string(kPayload) + " bytes of "))
          << run.err;
      // The device holds exactly what the program said it took.
      EXPECT_EQ(held[static_cast<std::size_t>(c.faultSlot)], sent);
    }
  }
}

std::vector<Case> cases() {
  std::vector<Case> list;
  for (const Road road : {Road::Sim, Road::Usb}) {
    const bool usb = road == Road::Usb;
    auto add = [&](const char* name, int slots, bool slow, Fault fault, int faultSlot, Where where) {
      list.push_back({std::string(usb ? "Usb" : "Sim") + name, road, slots, slow, fault, faultSlot, where});
    };
    add("QuickOneSlot", 1, false, Fault::None, 0, Where::First);
    add("SlowOneSlot", 1, true, Fault::None, 0, Where::First);
    add("QuickFourSlots", 4, false, Fault::None, 0, Where::First);
    add("SlowFourSlots", 4, true, Fault::None, 0, Where::First);
    add("IoOnFirstChunk", 1, false, Fault::Io, 0, Where::First);
    add("IoOnMiddleChunk", 1, false, Fault::Io, 0, Where::Middle);
    add("IoOnLastChunk", 1, false, Fault::Io, 0, Where::Last);
    add("IoInSecondOfFourSlots", 4, false, Fault::Io, 1, Where::Middle);
    add("UnplugOnFirstChunk", 1, false, Fault::Unplug, 0, Where::First);
    add("UnplugOnMiddleChunk", 1, false, Fault::Unplug, 0, Where::Middle);
    add("UnplugOnLastChunk", 1, false, Fault::Unplug, 0, Where::Last);
    add("UnplugInSecondOfFourSlots", 4, false, Fault::Unplug, 1, Where::Middle);
    add("UnplugOnLastChunkOfFourSlots", 4, true, Fault::Unplug, 3, Where::Last);
    add("StallOnFirstChunk", 1, false, Fault::Stall, 0, Where::First);
    add("StallOnMiddleChunk", 1, false, Fault::Stall, 0, Where::Middle);
    add("StallOnLastChunk", 1, false, Fault::Stall, 0, Where::Last);
    add("StallInSecondOfFourSlots", 4, false, Fault::Stall, 1, Where::Middle);
    if (usb) {
      add("GoneOnMiddleChunk", 1, false, Fault::StandInGone, 0, Where::Middle);
      add("GoneOnLastChunkOfFourSlots", 4, false, Fault::StandInGone, 3, Where::Last);
      add("StopsTakingFromMiddleChunk", 1, false, Fault::StandInStall, 0, Where::Middle);
      add("AccessDenied", 1, false, Fault::AccessDenied, 0, Where::First);
    }
  }
  return list;
}

// Two `vantor download` runs into one device at once: the device serves one transfer at a time,
// so the other run waits or is refused and says so; nothing is ever mixed.
TEST(TwoHosts, OneDeviceNeverMixesTwoDownloads) {
  for (const Road road : {Road::Sim, Road::Usb}) {
    SCOPED_TRACE(road == Road::Sim ? "sim road" : "usb road");
    SimProcess::Options options;
    options.busyWaitMs = 300;
    SimProcess sim(options);
    sim.command("slow 1");  // about 2 s per file: the runs overlap
    TempDir dir;
    std::vector<std::vector<std::uint8_t>> files;
    for (unsigned i = 0; i < 2; ++i) {
      files.push_back(makeDownloadFile(2000 * 2048, 1, 2, 0x400000u * i, 3 + i));
      writeBytes(dir.file("f" + std::to_string(i) + ".hdr"), files.back());
    }
    std::string env = "RZ8USB_BACKEND=" + std::string(road == Road::Sim ? "sim" : "usb") +
                      " LD_LIBRARY_PATH=" + VANTOR_LIB_DIR + "/fakeusb FAKEUSB_SIM_DIR=" + sim.dir();
    const std::string vantor = "env " + env + " " + VANTOR_BIN_DIR + "/vantor download --fw ";
    const ProgramRun run = runProgram(
        vantor + dir.file("f0.hdr") + " >/dev/null 2>" + dir.file("e0") + " & " + vantor + dir.file("f1.hdr") +
            " >/dev/null 2>" + dir.file("e1") + "; echo $? >" + dir.file("s1") + "; wait $!; echo $? >" +
            dir.file("s0"),
        dir.path());
    ASSERT_EQ(run.status, 0);
    for (int i = 0; i < 500 && sim.status()["connections"] != "0"; ++i) std::this_thread::sleep_for(10ms);
    int complete[2] = {0, 0};
    for (const SimTransfer& t : sim.transfers()) {
      int which = -1;
      for (int i = 0; i < 2; ++i) {
        if (t.preamble == std::vector<std::uint8_t>(files[i].begin(), files[i].begin() + 20)) which = i;
      }
      ASSERT_GE(which, 0) << t.line;
      const auto& file = files[static_cast<std::size_t>(which)];
      EXPECT_EQ(t.sha256, sha256Hex(file.data() + 1024, t.payloadLength)) << "mixed: " << t.line;
      if (t.payloadLength == file.size() - 1024) ++complete[which];
    }
    int sent = 0;
    for (int i = 0; i < 2; ++i) {
      const std::string status = readText(dir.file("s" + std::to_string(i)));
      EXPECT_EQ(status == "0\n", complete[i] == 1) << "run " << i << ": " << status << readText(dir.file("e" + std::to_string(i)));
      if (status != "0\n") {
        EXPECT_THAT(readText(dir.file("e" + std::to_string(i))), HasSubstr("not sent, the device's pipe could not be opened"));
      }
      sent += complete[i];
    }
    EXPECT_GE(sent, 1);
  }
}

// SIGTERM (or Ctrl-C) during a download: the transfer ends at a chunk boundary, the slot says
// how far it got, and the command then ends by the signal; the device holds exactly that.
TEST(Interrupted, ASignalEndsTheTransferAtAChunkBoundary) {
  for (const Road road : {Road::Sim, Road::Usb}) {
    SCOPED_TRACE(road == Road::Sim ? "sim road" : "usb road");
    SimProcess sim;
    sim.command("slow 2");
    TempDir dir;
    const auto file = makeDownloadFile(400 * 2048, 1, 2, 0, 11);
    writeBytes(dir.file("big.hdr"), file);
    const std::string env = road == Road::Sim ? "RZ8USB_BACKEND=sim Q8NV_SIM_DIR=" + sim.dir()
                                              : "RZ8USB_BACKEND=usb LD_LIBRARY_PATH=" + std::string(VANTOR_LIB_DIR) +
                                                    "/fakeusb FAKEUSB_SIM_DIR=" + sim.dir();
    const std::string err = dir.file("err");
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string line = "exec env " + env + " " + VANTOR_BIN_DIR + "/vantor download --progress=json --fw " +
                               dir.file("big.hdr") + " >/dev/null 2>" + err;
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The signal comes once the transfer is under way: its first progress event is out.
    bool underWay = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s; !underWay && std::chrono::steady_clock::now() < deadline;) {
      underWay = readText(err).find("\"event\":\"progress\"") != std::string::npos;
      if (!underWay) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(underWay) << readText(err);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const std::string said = readText(err);
    EXPECT_THAT(said, HasSubstr(" sent) on request")) << said;
    for (int i = 0; i < 500 && sim.status()["connections"] != "0"; ++i) std::this_thread::sleep_for(10ms);
    const auto transfers = sim.transfers();
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_LT(transfers[0].payloadLength, 400u * 2048);
    EXPECT_EQ(transfers[0].payloadLength % 2048, 0u);
    EXPECT_EQ(transfers[0].sha256, sha256Hex(file.data() + 1024, transfers[0].payloadLength));
    EXPECT_THAT(said, HasSubstr("(" + std::to_string(transfers[0].payloadLength) + " of 819200 bytes of"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceVerdict, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace vantor::test
