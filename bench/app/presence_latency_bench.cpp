// How late the main panel's event loop answers while the presence poll runs on the real-device
// backend (librz8usb.so over the libusb stand-in) with no device on the bus, so the poll comes
// every 100 ms. A 10 ms timer probe runs beside the panel for some seconds; each firing's delay
// past its due time is kept, and the worst case, the 99th percentile and the median are printed,
// with the number of polls the panel showed meanwhile (each one flips the USB button's face).
// A second benchmark times one poll alone, the work the panel's thread would do per poll.
//
//   bench_presence_latency [--seconds=N]     (default 5; sets up its own environment)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/rs232_test_dlg.h"
#include "download/usb_transport.h"
#include "bench/app/bench_boxes.h"
#include "platform/ui_services.h"
#include "tests/support/sim_process.h"

namespace {

int g_seconds = 5;

using vantor::bench::NoBoxes;

struct Probe {
  std::vector<double> lateMs;  // per firing: how long after its due time it ran
  int polls = 0;               // face changes of the USB button seen
};

// Runs the event loop for `seconds` with a 10 ms single-shot timer re-armed at every firing.
Probe probe(const vantor::app::CRS232TestDlg& panel, int seconds) {
  Probe result;
  constexpr qint64 kPeriodNs = 10'000'000;
  QElapsedTimer clock;
  clock.start();
  qint64 due = kPeriodNs;
  int lastFace = panel.usbFace();
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  QEventLoop loop;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    result.lateMs.push_back(static_cast<double>(std::max<qint64>(0, now - due)) / 1e6);
    if (panel.usbFace() != lastFace) {
      lastFace = panel.usbFace();
      ++result.polls;
    }
    if (now >= static_cast<qint64>(seconds) * 1'000'000'000) {
      loop.quit();
      return;
    }
    due = now + kPeriodNs;
    timer.start(10);
  });
  timer.start(10);
  loop.exec();
  return result;
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
  return values[at];
}

void BM_PanelLatencyDuringPresencePoll(benchmark::State& state) {
  vantor::test::SimProcess::Options options;
  options.present = false;  // no device: the poll stays at every 100 ms
  options.consoleIntervalMs = 0;
  vantor::test::SimProcess sim(options);
  NoBoxes boxes;
  vantor::app::PanelOptions panelOptions;
  panelOptions.ui.boxes = &boxes;
  panelOptions.comPorts = vantor::serial::ComPortMap();
  vantor::app::CRS232TestDlg panel(panelOptions);
  panel.Create();
  Probe result;
  for (auto _ : state) {
    result = probe(panel, g_seconds);
    state.SetIterationTime(g_seconds);
  }
  if (result.polls < g_seconds * 5) state.SkipWithError("the panel polled less than expected");
  const double worst = result.lateMs.empty() ? 0 : *std::max_element(result.lateMs.begin(), result.lateMs.end());
  state.counters["worst_ms"] = worst;
  state.counters["p99_ms"] = quantile(result.lateMs, 0.99);
  state.counters["p90_ms"] = quantile(result.lateMs, 0.9);
  state.counters["median_ms"] = quantile(result.lateMs, 0.5);
  state.counters["firings"] = static_cast<double>(result.lateMs.size());
  state.counters["polls"] = result.polls;
  std::printf("10 ms timer over %d s during presence polls (usb backend, no device): worst %.2f ms, "
              "p99 %.2f ms, median %.3f ms, %zu firings, %d polls\n",
              g_seconds, worst, quantile(result.lateMs, 0.99), quantile(result.lateMs, 0.5), result.lateMs.size(),
              result.polls);
}

BENCHMARK(BM_PanelLatencyDuringPresencePoll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One poll alone (open_dev through the library, no device on the bus): what a poll costs the
// thread that runs it.
void BM_OnePresencePoll(benchmark::State& state) {
  vantor::test::SimProcess::Options options;
  options.present = false;
  options.consoleIntervalMs = 0;
  vantor::test::SimProcess sim(options);
  vantor::download::LibraryUsbTransport transport;
  bool found = false;
  for (auto _ : state) found = vantor::download::probeDevice(transport) || found;
  if (found) state.SkipWithError("a device answered");
}

BENCHMARK(BM_OnePresencePoll)->Unit(benchmark::kMillisecond);

// The usb road needs the libusb stand-in first on the library path before the process starts:
// without it, the program sets its environment and starts itself again.
void ensureUsbRoad(char** argv) {
  const char* road = std::getenv("VANTOR_TEST_ROAD");
  if (road != nullptr && std::strcmp(road, "usb") == 0) return;
  ::setenv("VANTOR_TEST_ROAD", "usb", 1);
  ::setenv("LD_LIBRARY_PATH", VANTOR_FAKEUSB_DIR, 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::execv("/proc/self/exe", argv);
  std::perror("bench_presence_latency: cannot start itself again");
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  ensureUsbRoad(argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) g_seconds = std::max(1, std::atoi(argv[i] + 10));
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
