// The download engine and `vantor download` against q8nv-sim through librz8usb.so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

#include "download/download_engine.h"
#include "download/usb_transport.h"
#include "tests/download/fakes.h"
#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

using download::SlotOutcome;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// A plan describes one slot: how the file is built (payload size, port, kind, address), together
// with the expected progress lines, writes and flash location. An empty writes list is filled in
// by the test.
struct SlotPlan {
  std::size_t payload;
  std::uint8_t port, kind;
  std::uint32_t address;
  std::vector<std::string> progress;  // the slot's progress reports
  std::vector<std::size_t> writes;    // as the device sees them
  std::string store;                  // flash file and byte offset
};

class SimDownloadTest : public ::testing::Test {
 protected:
  Transcript log;
  RecordingPanel panel{log};
  download::LibraryUsbTransport usb;
  TempDir dir;

  // The last argument to makeDownloadFile is the slot number plus one, so each slot's file
  // differs. The files are returned so that later checks can compare delivered bytes against them.
  std::vector<std::vector<std::uint8_t>> putFiles(const std::vector<SlotPlan>& plans) {
    std::vector<std::vector<std::uint8_t>> files;
    for (std::size_t slot = 0; slot < plans.size(); ++slot) {
      const auto& s = plans[slot];
      files.push_back(makeDownloadFile(s.payload, s.port, s.kind, s.address,
                                       static_cast<unsigned>(slot + 1)));
      panel.paths[slot] = dir.file("slot" + std::to_string(slot) + ".hdr");
      writeBytes(panel.paths[slot], files.back());
    }
    return files;
  }

  // Runs the engine with a guard: a hang fails the test instead of blocking the suite.
  download::DownloadResult runGuarded() {
    // The engine runs on its own thread so that the main thread can give up after 120 seconds.
    auto future = std::async(std::launch::async, [&] { return download::DownloadEngine(panel, usb).run(); });
    if (future.wait_for(120s) != std::future_status::ready) {
      ADD_FAILURE() << "the download did not end";
      // Returning would not help: the future's destructor waits for the hung task, so the process
      // is aborted instead.
      std::abort();
    }
    return future.get();
  }

  // The trailing space in the prefix separates the slot number from the reported value.
  std::vector<std::string> progressOf(int slot) const {
    std::vector<std::string> out;
    const std::string prefix = "progress " + std::to_string(slot) + " ";
    for (const auto& e : log) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }
};

// Each slot's transfer: journalled in slot order, exactly bytes 0..19 and everything from 1024.
void expectDelivered(const SimProcess& sim, const std::vector<SlotPlan>& plans,
                     const std::vector<std::vector<std::uint8_t>>& files,
                     const std::vector<SimTransfer>& transfers) {
  ASSERT_EQ(transfers.size(), plans.size());
  for (std::size_t slot = 0; slot < plans.size(); ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const auto& file = files[slot];
    const auto& t = transfers[slot];
    EXPECT_EQ(t.kind, "download");
    EXPECT_EQ(t.end, "closed");
    // Only bytes 0 to 19 go out as the preamble and the payload starts at byte 1024, so bytes 20
    // to 1023 must never reach the device.
    EXPECT_EQ(t.preamble, std::vector<std::uint8_t>(file.begin(), file.begin() + 20));
    EXPECT_EQ(t.writes, plans[slot].writes);
    EXPECT_EQ(t.payloadLength, file.size() - 1024);
    EXPECT_EQ(t.sha256, sha256Hex(file.data() + 1024, file.size() - 1024));
    EXPECT_EQ(t.store, plans[slot].store);
    // The flash is read back at the slot's kind and address for the payload length and compared
    // with the file from byte 1024 on.
    const auto flash = sim.readFlash(plans[slot].kind, plans[slot].address, file.size() - 1024);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), file.begin() + 1024, file.end()))
        << "flash differs from the file's payload";
  }
}

TEST_F(SimDownloadTest, FourSlotsLandInFlashSlotAfterSlot) {
  // Each inner list is one run of four slots against a fresh simulator.
  const std::vector<std::vector<SlotPlan>> runs = {
      // The small payloads: progress above 100, one write of 0 bytes, a UART port byte, NAND.
      {{0, 1, 1, 0x1000, {"progress 0 0"}, {20, 0}, "eflash.bin@4096"},
       {150, 1, 2, 0x20000, {"progress 1 150"}, {20, 150}, "serial.bin@131072"},
       {250, 0, 2, 0x30000, {"progress 2 125"}, {20, 250}, "serial.bin@196608"},
       {4097, 1, 3, 0x10, {"progress 3 51", "progress 3 102", "progress 3 102"}, {20, 2048, 2048, 1},
        "nand.bin@8192"}},
      // Larger files, each ending at exactly 100.
      {{300000, 1, 3, 0x400, {}, {}, "nand.bin@524288"},
       {20480, 1, 1, 0x0, {}, {}, "eflash.bin@0"},
       {65537, 0, 2, 0x100000, {}, {}, "serial.bin@1048576"},
       {10000, 1, 2, 0x200000, {}, {}, "serial.bin@2097152"}},
  };
  // `plans` is taken by value because its empty write lists are filled in below.
  for (auto plans : runs) {
    SimProcess sim;
    log.clear();
    // The panel reports the device as present only if probeDevice finds it through the library.
    panel.presence = {download::probeDevice(usb)};
    ASSERT_TRUE(panel.presence[0]);
    for (auto& s : plans) {
      if (!s.writes.empty()) continue;
      s.writes = {20};
      // The preamble is followed by 2048-byte writes and a shorter last one. For example, 65537
      // gives 20, then 32 writes of 2048, then 1; 300000 gives 20, 146 writes of 2048, then 992.
      for (std::size_t left = s.payload; left > 0; left -= std::min<std::size_t>(left, 2048)) {
        s.writes.push_back(std::min<std::size_t>(left, 2048));
      }
    }
    const auto files = putFiles(plans);
    const auto result = runGuarded();

    EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::Sent, SlotOutcome::Sent, SlotOutcome::Sent,
                                          SlotOutcome::Sent));
    for (int slot = 0; slot < 4; ++slot) {
      const auto got = progressOf(slot);
      if (!plans[slot].progress.empty()) {
        EXPECT_EQ(got, plans[slot].progress);
      }
      ASSERT_FALSE(got.empty());
      // The small payloads in the first run may end above 100, so only those of 10000 bytes or
      // more must finish at exactly 100.
      if (plans[slot].payload >= 10000) {
        EXPECT_EQ(got.back(), "progress " + std::to_string(slot) + " 100");
      }
    }
    expectDelivered(sim, plans, files, sim.waitForTransfers(4));
  }
  EXPECT_THAT(log, ::testing::Contains("line -> start address: 0x00080000"));  // 0x400 pages
}

TEST_F(SimDownloadTest, UnplugInTheMiddleEndsThatSlotWithoutHanging) {
  const std::vector<SlotPlan> plans = {{200000, 1, 2, 0x0, {}, {}, ""},
                                       {100, 1, 2, 0x8000, {}, {}, ""}};
  SimProcess sim;
  const auto files = putFiles(plans);
  panel.presence = {download::probeDevice(usb)};
  panel.logPauses = false;
  panel.realPauses = true;
  // 20 + 2048 * 10 + 5 = 20505 bytes: the preamble, ten full chunks and 5 bytes of the eleventh.
  // The unplug therefore falls in the middle of a write.
  sim.unplugAfter(20 + 2048 * 10 + 5);
  const auto started = std::chrono::steady_clock::now();
  const auto result = runGuarded();  // with the real retry pauses
  const auto took = std::chrono::steady_clock::now() - started;

  // Slot 1 cannot get a pipe from the unplugged device. Slots 2 and 3 have no files.
  EXPECT_THAT(result.slots, ElementsAre(SlotOutcome::PayloadFailed, SlotOutcome::PipeNotOpened,
                                        SlotOutcome::Unused, SlotOutcome::Unused));
  EXPECT_THAT(log, ::testing::Contains("error-box Can't open USB device.\n"));
  EXPECT_EQ(log.back(), "queued button on");
  // The device answered "fail device unplugged": a dead pipe is not retried.
  EXPECT_EQ(panel.pauses, 0);
  EXPECT_LT(took, 60s);

  const auto transfers = sim.waitForTransfers(1);
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0].end, "unplugged");
  EXPECT_LT(transfers[0].payloadLength, 200000u);
  EXPECT_GE(transfers[0].payloadLength, 2048u * 10);
  // Kind 2 and address 0 are slot 0's plan, and whatever length the device journalled must match
  // the file's payload from byte 1024 on.
  const auto flash = sim.readFlash(2, 0, transfers[0].payloadLength);
  EXPECT_TRUE(std::equal(flash.begin(), flash.end(), files[0].begin() + 1024));
}

// `vantor download` as a program: its exit status, standard output and standard error.
struct CliRun {
  int status;
  std::string out, err;
};

// Output and errors are redirected to files in dir, and standard input is /dev/null so the program
// cannot wait for input. Killed programs report status -1.
CliRun runVantor(const TempDir& dir, const std::string& args) {
  const std::string out = dir.file("cli.out"), err = dir.file("cli.err");
  const std::string line = std::string(VANTOR_BIN_DIR) + "/vantor download " + args + " >" + out +
                           " 2>" + err + " </dev/null";
  const int raw = std::system(line.c_str());
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

TEST_F(SimDownloadTest, CommandLineExitStatuses) {
  SimProcess sim;
  std::vector<SlotPlan> plans = {{5000, 1, 1, 0x40, {}, {}, ""}, {0, 1, 2, 0, {}, {}, ""}};
  const auto files = putFiles(plans);
  // The copy with an 'X' as its first byte is the file the command rejects as not a download file.
  auto bad = files[0];
  bad[0] = 'X';
  writeBytes(dir.file("bad.hdr"), bad);

  // Two good slots: ten status lines and a result line each, no bar (standard output is no
  // terminal), status 0.
  CliRun r = runVantor(dir, "--fw " + panel.paths[0] + " --font " + panel.paths[1]);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 12);
  EXPECT_THAT(r.out, HasSubstr("-> port: USB\n-> flash memory: e-flash\n-> start address: 0x00000040\n"
                               "-> file size: 5000 bytes\n-> Time : "));
  EXPECT_THAT(r.out, HasSubstr("\nF/W: 5000 bytes sent, sha256 " + sha256Hex(files[0].data() + 1024, 5000) + "\n"));
  EXPECT_THAT(r.out, HasSubstr("\nFont: 0 bytes sent, sha256 " + sha256Hex(nullptr, 0) + "\n"));
  EXPECT_EQ(r.err, "");
  auto transfers = sim.waitForTransfers(2);
  EXPECT_EQ(transfers[0].payloadLength, 5000u);
  EXPECT_EQ(transfers[1].payloadLength, 0u);

  // A bad header in the F/W slot, then a good one: the message, the good one sent, status 1.
  r = runVantor(dir, "--fw " + dir.file("bad.hdr") + " --db " + panel.paths[0]);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("No HDR file!\nvantor download: F/W: " + dir.file("bad.hdr") +
                               " not sent, it is not a download file\n"));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6);
  // The simulator keeps counting across runs: the two transfers from the first run plus the one
  // good slot make 3.
  EXPECT_EQ(sim.waitForTransfers(3).size(), 3u);

  // Usage errors.
  EXPECT_EQ(runVantor(dir, "").status, 2);
  EXPECT_EQ(runVantor(dir, "--fw").status, 2);
  EXPECT_EQ(runVantor(dir, "--bogus x").status, 2);
  EXPECT_EQ(runVantor(dir, panel.paths[0]).status, 2);

  // A missing file: status 1 with a note naming it.
  r = runVantor(dir, "--voice " + dir.file("missing.hdr"));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Voice: " + dir.file("missing.hdr") + " not sent, No such file or directory"));

  // No device: the lines, then the message, nothing sent, status 1.
  sim.absent();
  r = runVantor(dir, "--fw " + panel.paths[0] + " --db " + panel.paths[1]);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("USB disconnect!\n\nCheck USB!\nvantor download: F/W: " + panel.paths[0] +
                               " not sent, no device\nvantor download: GPS DB: " + panel.paths[1] + " not sent\n"));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5);
  // With the device absent, no transfer is added to the 3 already recorded.
  EXPECT_EQ(sim.transfers().size(), 3u);
}

}  // namespace
}  // namespace vantor::test
