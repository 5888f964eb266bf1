// 64 MiB into q8nv-sim, two ways, in one run: through the download engine (file read in pieces,
// preamble, 2048-byte chunks, a progress report per chunk) and through a plain loop that writes
// the same bytes in 2048-byte writes into one "PIPE00" transfer. Both wait for the device's
// answer to every write, as the output pipe requires. Rounds alternate; the median of each is
// reported, with the ratio engine / plain (target: at least 0.9) and the absolute rate (which
// must stay well above the 53 MB/s that USB 2.0 high speed carries).
//
// Times run from the start until the simulator has journalled the transfer, so both count the
// bytes as the device took them.
//
// The engine's own processor time (its thread's user and system time) is reported too: the rate
// at which it could feed a device that answered at once, beyond what the simulator's round trip
// allows on this machine.
//
// Then `vantor download` sends a 256 MiB file into the simulator, and its peak resident memory
// is reported (target: at most 16 MiB).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "download/download_engine.h"
#include "download/usb_library.h"
#include "download/usb_transport.h"
#include "format/download_header.h"
#include "tests/support/sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kPayload = std::size_t{64} << 20;

class QuietPanel : public vantor::download::DownloadPanel {
 public:
  std::string path;
  std::string slotPath(int slot) const override { return slot == 0 ? path : std::string(); }
  void appendStatusLine(const std::string&) override {}
  void messageBox(const std::string& text) override { std::fprintf(stderr, "box: %s\n", text.c_str()); }
  void errorBox(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  void enableDownloadButton(bool) override {}
  void setProgressRange(int, int, int) override {}
  void setProgressPos(int, int) override {}
  void postDownloadButton(bool) override {}
  void slotProgress(int, long value) override {
    if (firstReport == Clock::time_point{}) firstReport = Clock::now();
    last = value;
  }
  Clock::time_point firstReport{};
  bool usbPresent() const override { return true; }
  long last = 0;
};

double threadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs `vantor download --fw path` (the environment points it at the simulator) and returns its
// peak resident memory in KiB (VmHWM, read while it runs: a forked child's own rusage would
// count the pages of this process it started from), or -1 when it failed.
long peakKib(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(VANTOR_BIN_DIR "/vantor", "vantor", "download", "--fw", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  long peak = -1;
  const std::string status = "/proc/" + std::to_string(child) + "/status";
  for (;;) {
    int code = 0;
    if (waitpid(child, &code, WNOHANG) == child) return WIFEXITED(code) && WEXITSTATUS(code) == 0 ? peak : -1;
    std::ifstream in(status);
    bool running = false;  // past the exec: the process is vantor
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Name:", 0) == 0) running = line.find("vantor") != std::string::npos;
      if (running && line.rfind("VmHWM:", 0) == 0) peak = std::max(peak, std::atol(line.c_str() + 6));
    }
    usleep(5000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  using namespace vantor;

  // The download file: header area, then 64 MiB of payload.
  format::DownloadHeader header;
  header.flashKind = 2;
  header.size = static_cast<std::int32_t>(kPayload);
  const auto area = format::serialize(header);
  std::vector<std::uint8_t> file(area.begin(), area.end());
  file.resize(format::kHeaderAreaSize + kPayload);
  std::uint32_t x = 12345;
  for (std::size_t i = format::kHeaderAreaSize; i < file.size(); ++i) {
    x = x * 1103515245u + 12345u;
    file[i] = static_cast<std::uint8_t>(x >> 16);
  }

  try {
    test::SimProcess sim;
    const std::string path = sim.dir() + "/bench.hdr";
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
      if (!out) throw std::runtime_error("cannot write " + path);
    }

    const std::string digest = test::sha256Hex(file.data() + format::kHeaderAreaSize, kPayload);
    QuietPanel panel;
    panel.path = path;
    download::LibraryUsbTransport transport;
    std::size_t transfers = 0;
    std::vector<double> engineHost, engineDevice, plainHost, plainDevice, engineCpu;

    auto engineRound = [&] {
      // Through the engine.
      auto start = Clock::now();
      panel.firstReport = {};
      const double cpuBefore = threadCpuSeconds();
      const auto result = download::DownloadEngine(panel, transport).run();
      auto hostDone = Clock::now();
      engineCpu.push_back(threadCpuSeconds() - cpuBefore);
      if (result.slots[0] != download::SlotOutcome::Sent) throw std::runtime_error("engine failed");
      auto list = sim.waitForTransfers(++transfers, std::chrono::seconds(120));
      auto deviceDone = Clock::now();
      if (list.back().payloadLength != kPayload) throw std::runtime_error("engine: short transfer");
      if (list.back().sha256 != digest) throw std::runtime_error("engine: the device got other bytes");
      std::printf("  engine: file read and first chunk %6.1f ms, all %7.1f ms\n",
                  std::chrono::duration<double, std::milli>(panel.firstReport - start).count(),
                  std::chrono::duration<double, std::milli>(deviceDone - start).count());
      engineHost.push_back(std::chrono::duration<double>(hostDone - start).count());
      engineDevice.push_back(std::chrono::duration<double>(deviceDone - start).count());
    };
    auto plainRound = [&] {
      // The plain loop: the same bytes, 2048 at a time, into one PIPE00 transfer.
      auto start = Clock::now();
      char name[download::kPipeNameSize] = "PIPE00";
      const int fd = download::usbOpenFile(name);
      if (fd < 0) throw std::runtime_error("plain: cannot open PIPE00");
      download::FdPipe pipe(fd, download::FdPipe::Kind::Output);  // each write waits for its answer
      bool ok = pipe.write(file.data(), format::kPreambleSize);
      for (std::size_t sent = 0; ok && sent < kPayload; sent += 2048) {
        ok = pipe.write(file.data() + format::kHeaderAreaSize + sent, std::min<std::size_t>(2048, kPayload - sent));
      }
      pipe.close();
      auto hostDone = Clock::now();
      if (!ok) throw std::runtime_error("plain: a write failed");
      auto list = sim.waitForTransfers(++transfers, std::chrono::seconds(120));
      auto deviceDone = Clock::now();
      if (list.back().payloadLength != kPayload) throw std::runtime_error("plain: short transfer");
      if (list.back().sha256 != digest) throw std::runtime_error("plain: the device got other bytes");
      plainHost.push_back(std::chrono::duration<double>(hostDone - start).count());
      plainDevice.push_back(std::chrono::duration<double>(deviceDone - start).count());
      std::printf("  plain:                                     all %7.1f ms\n",
                  1000 * plainDevice.back());
    };
    // One round of each to warm up (not counted), then rounds that alternate which goes first,
    // so neither always follows the other.
    std::printf("warm-up:\n");
    engineRound();
    plainRound();
    std::printf("rounds:\n");
    engineHost.clear();
    engineDevice.clear();
    plainHost.clear();
    plainDevice.clear();
    engineCpu.clear();
    for (int round = 0; round < rounds; ++round) {
      if (round % 2 == 0) {
        engineRound();
        plainRound();
      } else {
        plainRound();
        engineRound();
      }
    }

    const double mib = static_cast<double>(kPayload) / (1 << 20);
    const double eh = median(engineHost), ed = median(engineDevice);
    const double ph = median(plainHost), pd = median(plainDevice);
    std::printf("64 MiB into q8nv-sim, %d rounds, medians\n", rounds);
    std::printf("  %-28s %8.1f MiB/s (host %7.1f MiB/s)\n", "engine (file, 2048 chunks)", mib / ed, mib / eh);
    std::printf("  %-28s %8.1f MiB/s (host %7.1f MiB/s)\n", "plain loop (2048 writes)", mib / pd, mib / ph);
    std::printf("  ratio engine/plain: %.3f into the device, %.3f on the host (target >= 0.9)\n",
                pd / ed, ph / eh);
    std::printf("  engine into the device: %.1f MB/s (USB 2.0 high speed carries about 53 MB/s)\n",
                static_cast<double>(kPayload) / ed / 1e6);
    const double ec = median(engineCpu);
    std::printf("  engine's own processor time: %.0f ms for 64 MiB, so it could feed %.0f MB/s\n", 1000 * ec,
                static_cast<double>(kPayload) / ec / 1e6);

    // Peak memory of the command on a file four times as large.
    const std::string big = sim.dir() + "/big.hdr";
    std::filesystem::copy_file(path, big);
    std::filesystem::resize_file(big, format::kHeaderAreaSize + 4 * kPayload);
    const long kib = peakKib(big);
    if (kib < 0) throw std::runtime_error("vantor download of 256 MiB failed");
    auto list = sim.waitForTransfers(++transfers, std::chrono::seconds(300));
    if (list.back().payloadLength != 4 * kPayload) throw std::runtime_error("256 MiB: short transfer");
    std::printf("vantor download of a 256 MiB file: peak resident memory %.1f MiB (target <= 16 MiB)\n",
                static_cast<double>(kib) / 1024);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "download_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
