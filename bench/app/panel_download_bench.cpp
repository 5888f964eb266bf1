// A 64 MiB download into the device simulator, through the main panel (offscreen, bars
// repainting) and through `vantor download`, side by side in one run. Prints the panel's
// throughput as a ratio of the command line's (target: at least 0.8).
//
//   QT_QPA_PLATFORM=offscreen bench_panel_download [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/resource_ids.h"
#include "app/rs232_test_dlg.h"
#include "format/download_header.h"
#include "tests/support/sim_process.h"
#include "widgets/gradient_progress_ctrl.h"

namespace {

// 64 << 20 is 67,108,864 bytes. The header stores the size as int32, so this must stay below 2 GiB
// to survive the casts in setup().
constexpr std::size_t kPayload = 64u << 20;

struct Setup {
  std::unique_ptr<vantor::test::SimProcess> sim;
  std::string file;
};

// Built once, on first call; both benchmarks download this same file into this same simulator.
Setup& setup() {
  static Setup s = [] {
    Setup st;
    vantor::test::SimProcess::Options options;
    options.consoleIntervalMs = 0;
    st.sim = std::make_unique<vantor::test::SimProcess>(options);
    st.file = st.sim->dir() + "/Q8_benchRe.hdr";
    vantor::format::DownloadHeader header;
    header.flashKind = 2;
    header.size = static_cast<std::int32_t>(kPayload);
    header.blockCount = static_cast<std::int32_t>(kPayload / 64);
    const auto area = vantor::format::serialize(header);
    // The file is the serialized header followed directly by the payload. The payload bytes are a
    // fixed function of their index, so every iteration and both benchmarks send identical
    // content.
    std::vector<char> payload(kPayload);
    for (std::size_t i = 0; i < kPayload; ++i) payload[i] = static_cast<char>((i * 7 + (i >> 11)) & 0xFF);
    std::ofstream out(st.file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(area.data()), static_cast<std::streamsize>(area.size()));
    out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
    return st;
  }();
  return s;
}

// Zero means no iteration has finished yet. main relies on that to print the ratio only when both
// benchmarks ran.
double bestPanel = 0, bestCli = 0;  // seconds, best of the repetitions

// Processes events in slices of at most 10 ms until done() holds or the deadline passes. A timeout
// returns silently, so callers judge the outcome by the panel's state afterwards.
void pumpUntil(const std::function<bool()>& done, int seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Unlike the shared NoBoxes, this one also records that a box appeared. Any box during a download
// marks the benchmark failed.
class NoBoxes : public vantor::platform::MessageBoxService {
 public:
  vantor::platform::BoxAnswer show(QWidget*, const std::string& text, const std::string&,
                                   vantor::platform::BoxKind) override {
    std::fprintf(stderr, "message box: %s\n", text.c_str());
    failed = true;
    return vantor::platform::BoxAnswer::Ok;
  }
  bool failed = false;
};

// The file dialog, answered with the benchmark's file.
class OneFile : public vantor::platform::FileDialogService {
 public:
  explicit OneFile(std::string path) : path_(std::move(path)) {}
  // Every open dialog answers with the benchmark file, so OnBrowse picks it without a user. Save
  // dialogs are cancelled.
  std::optional<std::string> openFile(QWidget*, const std::string&, const std::string&) override { return path_; }
  std::optional<std::string> saveFile(QWidget*, const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }

 private:
  std::string path_;
};

void BM_PanelDownload(benchmark::State& state) {
  Setup& s = setup();
  NoBoxes boxes;
  vantor::app::PanelOptions options;
  options.ui.boxes = &boxes;
  options.comPorts = vantor::serial::ComPortMap();
  OneFile file(s.file);
  options.ui.files = &file;
  vantor::app::CRS232TestDlg panel(options);
  panel.Create();
  // Waits up to 10 s for the simulated device to show. On timeout the run still proceeds and is
  // judged by the checks after the loop.
  pumpUntil([&] { return panel.usbPresent(); });
  panel.OnBrowse(0);
  long paints = 0;
  for (auto _ : state) {
    const long before = panel.progressBar(0)->paintCount();
    const auto t0 = std::chrono::steady_clock::now();
    panel.OnDownload();  // the download runs on its worker until its end comes back
    // Allows up to 300 s per download. A timeout ends the wait without an error here.
    pumpUntil([&] { return !panel.downloadRunning(); }, 300);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
    // Only the last iteration's repaint count survives into the counter.
    paints = panel.progressBar(0)->paintCount() - before;
    bestPanel = bestPanel == 0 ? secs : std::min(bestPanel, secs);
    QCoreApplication::processEvents();
  }
  // Checked once after all iterations. A box in any iteration, or a bar short of 100 at the end,
  // fails the whole benchmark.
  if (boxes.failed || panel.progressBar(0)->GetPos() != 100) state.SkipWithError("download failed");
  state.counters["bar_paints"] = static_cast<double>(paints);
  // Three iterations report 3 × 64 MiB = 192 MiB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

void BM_CommandLineDownload(benchmark::State& state) {
  Setup& s = setup();
  const std::string vantor = std::string(VANTOR_BIN_DIR) + "/vantor";
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // The child sends its stdout to /dev/null and exits with 126 if that fails, or 127 if execl
    // returns. The measured time includes process start-up.
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
      ::execl(vantor.c_str(), vantor.c_str(), "download", "--fw", s.file.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
    bestCli = bestCli == 0 ? secs : std::min(bestCli, secs);
    // A failed run is reported, but its time has already entered bestCli.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("vantor download failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

// Registered first, so the command line runs before the panel. Each benchmark runs exactly 3
// iterations timed by steady_clock.
BENCHMARK(BM_CommandLineDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PanelDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // What the panel remembers (the folder of each Browse) goes to a folder of the run's own.
  QTemporaryDir settings;
  // Keeps the panel's remembered folders out of the user's own settings for this run.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // With 2.0 s for the command line and 2.5 s for the panel, the ratio is 2.0 / 2.5 = 0.80, which
  // just meets the target.
  if (bestPanel > 0 && bestCli > 0) {
    const double mib = static_cast<double>(kPayload) / (1 << 20);
    std::printf("panel: %.1f MiB/s, vantor download: %.1f MiB/s, panel/command line = %.2f (target >= 0.80)\n",
                mib / bestPanel, mib / bestCli, bestCli / bestPanel);
  }
  // Ends the simulator while main still runs, instead of at static destruction after the
  // QApplication is gone.
  setup().sim.reset();
  return 0;
}
