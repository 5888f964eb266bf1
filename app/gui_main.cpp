// vantor-gui: the panels. `vantor` without a command runs it with the same arguments.
//   vantor-gui              the main panel
//   vantor-gui --simulate   the main panel wired to a freshly started device simulator
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/rs232_test_app.h"
#include "app/simulator_session.h"
#include "common/running_jobs.h"

#include <unistd.h>

namespace {

// SIGINT and SIGTERM close the panels the normal way, so the simulator is stopped and its
// folder removed: the handler only writes to a pipe that the panels' thread watches.
int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char c = 1;
  (void)!::write(g_signalPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a vanished device must not end the program
  bool simulate = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--simulate") == 0) {
      simulate = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: vantor [--simulate]\n"
                  "  opens the main panel; --simulate wires it to a fresh device simulator\n");
      return 0;
    } else {
      std::fprintf(stderr, "vantor: unknown option '%s' (usage: vantor [--simulate])\n", argv[i]);
      return 2;
    }
  }
  vantor::app::SimulatorSession simulator;
  if (simulate && !simulator.start()) {
    std::fprintf(stderr, "vantor: %s\n", simulator.error().c_str());
    return 1;
  }
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantor"));
  std::unique_ptr<QSocketNotifier> signalWatch;
  if (::pipe(g_signalPipe) == 0) {
    signalWatch = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(signalWatch.get(), &QSocketNotifier::activated, [] {
      char c;
      (void)!::read(g_signalPipe[0], &c, 1);
      QApplication::closeAllWindows();
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
  }
  vantor::app::theApp.InitInstance();
  // A generator job still running (a voice job goes on after its panel closed) is stopped and
  // waited for, so it removes its temporaries before the program ends. Events are handled
  // meanwhile, so a message the job shows on its way out can still be shown and answered.
  for (int slice = 0; slice < 300 && !vantor::common::StopRunningJobs(std::chrono::milliseconds(100)); ++slice) {
    QCoreApplication::processEvents();
  }
  return 0;
}
