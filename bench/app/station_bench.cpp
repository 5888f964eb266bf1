// The station panel over eight simulated devices, each taking at most 1 MB/s (a full-speed USB
// device's rate), against the same panel over one such device alone with the same release, in
// one run. Each run goes from Start until every device is done; rounds alternate which goes
// first, and the medians are reported with the ratio eight / one (target: at most 1.1, that is,
// eight devices take hardly longer than one). Meanwhile a 10 ms timer beside the panel measures
// how late its event loop answers: median and worst over the eight-device runs (target: worst
// under 50 ms), the one-device runs' beside them.
//
//   bench_station [rounds] [payload-MiB] [bytes-per-second]     (defaults 3, 4, 1000000)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/station_dlg.h"
#include "bench/app/bench_boxes.h"
#include "platform/ui_services.h"
#include "tests/download/fakes.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace {

using vantor::test::SimProcess;

using vantor::bench::NoBoxes;

struct Run {
  double seconds = 0;
  std::vector<double> lateMs;  // per firing of the 10 ms timer: how long after its due time
  double worstMs = 0;
  double worstAt = 0;          // seconds after Start
  double worstBusyMs = 0;      // of which the panel's thread ran (its CPU time over that wait)
  double worstQueuedMs = 0;    // and waited, ready to run, for a processor
  long worstFaults = 0;        // page faults that had to wait for the disk meanwhile
  long worstWaits = 0;         // times it gave up the processor to wait for something
  int done = 0;
};

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

double median(const std::vector<double>& v) { return quantile(v, 0.5); }

// The CPU time this thread has used, in milliseconds: a late firing during which the panel's
// thread hardly ran was waiting, for a processor or for something else.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

rusage threadUsage() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u;
}

// How long this thread has waited, ready to run, for a processor (the scheduler's statistics),
// in milliseconds; 0 when the kernel does not keep them.
double threadQueuedMs() {
  std::ifstream in("/proc/thread-self/schedstat");
  unsigned long long run = 0, queued = 0;
  in >> run >> queued;
  return static_cast<double>(queued) / 1e6;
}

// One run of the panel over `folders` (Q8NV_SIM_DIR): from Start until `devices` are done.
Run runStation(const std::string& folders, int devices, const vantor::download::station::StationSettings& settings) {
  ::setenv("Q8NV_SIM_DIR", folders.c_str(), 1);
  NoBoxes boxes;
  vantor::app::StationPanelOptions options;
  options.ui.boxes = &boxes;
  options.settings = settings;
  vantor::app::CStationDlg panel(std::move(options));
  panel.Create();

  Run run;
  constexpr qint64 kPeriodNs = 10'000'000;
  QElapsedTimer clock;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setSingleShot(true);
  QEventLoop loop;
  qint64 due = 0;
  bool ended = false;
  double cpuBefore = threadCpuMs();
  double queuedBefore = threadQueuedMs();
  rusage usageBefore = threadUsage();
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    const double cpu = threadCpuMs();
    const double queued = threadQueuedMs();
    const rusage usage = threadUsage();
    run.lateMs.push_back(static_cast<double>(std::max<qint64>(0, now - due)) / 1e6);
    if (run.lateMs.back() > run.worstMs) {
      run.worstMs = run.lateMs.back();
      run.worstAt = static_cast<double>(now) / 1e9;
      run.worstBusyMs = cpu - cpuBefore;
      run.worstQueuedMs = queued - queuedBefore;
      run.worstFaults = usage.ru_majflt - usageBefore.ru_majflt;
      run.worstWaits = usage.ru_nvcsw - usageBefore.ru_nvcsw;
    }
    usageBefore = usage;
    cpuBefore = cpu;
    queuedBefore = queued;
    const int finished = panel.board().done() + panel.board().failed();
    if (finished >= devices && !ended) {
      ended = true;
      run.seconds = static_cast<double>(now) / 1e9;
      run.done = panel.board().done();
      loop.quit();
      return;
    }
    if (now > 600'000'000'000LL) {  // a guard: ten minutes
      loop.quit();
      return;
    }
    due = now + kPeriodNs;
    probe.start(10);
  });
  clock.start();
  panel.OnStart();
  due = clock.nsecsElapsed() + kPeriodNs;
  probe.start(10);
  loop.exec();
  if (!ended) throw std::runtime_error("the devices did not end");
  panel.OnStop();
  while (panel.running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::size_t mib = argc > 2 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))) : 4;
  const long rate = argc > 3 ? std::atol(argv[3]) : 1000000L;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  try {
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::string all;
    for (int i = 0; i < 8; ++i) {
      SimProcess::Options options;
      options.consoleIntervalMs = 0;
      options.serial = "Q8SN" + std::to_string(i + 1);
      sims.push_back(std::make_unique<SimProcess>(options));
      sims.back()->command("rate " + std::to_string(rate));
      all += (all.empty() ? "" : ":") + sims.back()->dir();
    }
    vantor::test::TempDir dir;
    const std::string fw = dir.file("fw.hdr");
    vantor::test::writeBytes(fw, vantor::test::makeDownloadFile(mib << 20, 1, 2, 0, 3));
    vantor::download::station::StationSettings settings;
    settings.program = std::string(VANTOR_BIN_DIR) + "/vantor";
    settings.files[0] = fw;
    settings.arguments = vantor::download::slotArguments(settings.files);

    std::vector<double> alone, together, lateAlone, lateTogether;
    Run worstTogether;
    runStation(sims[0]->dir(), 1, settings);  // warm-up
    for (int round = 0; round < rounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool eight = (turn == 0) == (round % 2 == 0);
        const Run r = eight ? runStation(all, 8, settings) : runStation(sims[0]->dir(), 1, settings);
        if (r.done != (eight ? 8 : 1)) throw std::runtime_error("a device failed");
        (eight ? together : alone).push_back(r.seconds);
        auto& late = eight ? lateTogether : lateAlone;
        late.insert(late.end(), r.lateMs.begin(), r.lateMs.end());
        if (eight && r.worstMs >= worstTogether.worstMs) worstTogether = r;
      }
      std::printf("  round %d: one %.3f s, eight %.3f s\n", round + 1, alone.back(), together.back());
    }
    const double a = median(alone), t = median(together);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) std::printf("load average at the end (2 cores shared with whatever else runs): %.2f\n", load[0]);
    std::printf("%zu MiB to each device, each at most %.1f MB/s, %d rounds, medians from Start to every device done:\n",
                mib, static_cast<double>(rate) / 1e6, rounds);
    std::printf("  one device alone:   %.3f s\n", a);
    std::printf("  eight devices:      %.3f s\n", t);
    std::printf("  ratio eight / one:  %.3f (target <= 1.1)\n", t / a);
    std::printf("10 ms timer beside the panel, how late it fired:\n");
    std::printf("  eight devices: median %.3f ms, p99 %.2f ms, worst %.2f ms over %zu firings (target: worst < 50 ms)\n",
                median(lateTogether), quantile(lateTogether, 0.99), worstTogether.worstMs, lateTogether.size());
    std::printf("  the worst came %.2f s after Start; of the %.2f ms since the firing before it, the panel's thread "
                "ran %.2f ms and waited for a processor %.2f ms (%ld page faults from disk, %ld waits)\n",
                worstTogether.worstAt, worstTogether.worstMs + 10, worstTogether.worstBusyMs, worstTogether.worstQueuedMs,
                worstTogether.worstFaults, worstTogether.worstWaits);
    std::printf("  one device:    median %.3f ms, p99 %.2f ms, worst %.2f ms over %zu firings\n", median(lateAlone),
                quantile(lateAlone, 0.99), quantile(lateAlone, 1.0), lateAlone.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_station: %s\n", e.what());
    return 1;
  }
  return 0;
}
