// vantor-gui: the panels. `vantor` without a command runs it with the same arguments, and
// `vantor station ARGUMENTS` runs it as `vantor-gui station ARGUMENTS`.
//   vantor-gui              the main panel
//   vantor-gui --simulate   the main panel wired to a freshly started device simulator
//   vantor-gui station ...  the production station panel (release/station_command_line.h)
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/rs232_test_app.h"
#include "app/simulator_session.h"
#include "app/station_dlg.h"
#include "platform/program_folder.h"
#include "release/station_command_line.h"

#include <unistd.h>

namespace {

// SIGINT and SIGTERM close the panels the normal way, so a download ends at a chunk boundary,
// jobs clean up and the simulator is stopped and its folder removed: the handler only writes
// to a pipe that the panels' thread watches.
int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char c = 1;
  (void)!::write(g_signalPipe[1], &c, 1);
}

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

constexpr const char* kNoDisplayHint = "the commands work without one: see vantor --help";
// The panel this run opens, for the line below.
const char* g_panelName = "main panel";

// Where the panels cannot be shown, one line says so instead of the toolkit's abort.
[[noreturn]] void noDisplay(const std::string& why) {
  std::fprintf(stderr, "vantor: %s, so the %s cannot open; %s\n", why.c_str(), g_panelName, kNoDisplayHint);
  std::fflush(stderr);
  std::_Exit(1);
}

// While the toolkit starts, its complaints about the display are kept, and a fatal one ends the
// program with that line and exit status 1.
std::string g_startupComplaint;
void startupMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    const char* display = std::getenv("DISPLAY");
    noDisplay(g_startupComplaint.empty()
                  ? "no display could be opened"
                  : "the display " + std::string(display ? display : "") + " cannot be opened (" +
                        g_startupComplaint + ")");
  }
  if (g_startupComplaint.empty()) g_startupComplaint = text.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a vanished device must not end the program
  bool simulate = false;
  const bool station = argc > 1 && std::strcmp(argv[1], "station") == 0;
  vantor::release::StationCommandLine stationLine;
  if (station) {
    stationLine = vantor::release::parseStationCommandLine(argc - 1, argv + 1);
    if (!stationLine.error.empty()) {
      std::fprintf(stderr, "vantor station: %s\n", stationLine.error.c_str());
      return 2;
    }
    // A bundle comes checked by `vantor station` (--bundle-verified); one that does not is
    // checked here, before the panel opens.
    std::string refusal;
    if (stationLine.slots.fromBundle() && !vantor::release::openReleaseBundle(stationLine.slots, {}, refusal)) {
      std::fprintf(stderr, "vantor station: the bundle is refused: %s\n", refusal.c_str());
      return 1;
    }
    g_panelName = "station panel";
  }
  for (int i = 1; i < argc && !station; ++i) {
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
  // A platform chosen on purpose (offscreen, vnc, ...) needs no display of its own.
  if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
    noDisplay("there is no display (DISPLAY is not set)");
  QtMessageHandler previous = qInstallMessageHandler(startupMessages);
  QApplication qapp(argc, argv);
  qInstallMessageHandler(previous);
  // Where the panels keep what they remember (QSettings: ~/.config/Vantor/Vantor.conf).
  QApplication::setOrganizationName(QStringLiteral("Vantor"));
  QApplication::setApplicationName(QStringLiteral("Vantor"));
  // The desktop entry the windows belong to (its icon, name and launcher in the desktop's task list).
  QApplication::setDesktopFileName(QStringLiteral(VANTOR_DESKTOP_ID));

  vantor::app::SimulatorSession simulator;
  if (simulate && !simulator.start()) {
    std::fprintf(stderr, "vantor: %s\n", simulator.error().c_str());
    return 1;
  }
  vantor::app::CRS232TestApp application;
  std::unique_ptr<vantor::app::CStationDlg> stationPanel;
  if (station) {
    vantor::app::StationPanelOptions options;
    options.settings = vantor::release::stationSettings(stationLine, vantor::platform::siblingProgramPath("vantor"));
    stationPanel = std::make_unique<vantor::app::CStationDlg>(std::move(options));
  }
  std::unique_ptr<QSocketNotifier> signalWatch;
  if (::pipe(g_signalPipe) == 0) {
    signalWatch = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(signalWatch.get(), &QSocketNotifier::activated, [&application, &stationPanel] {
      char c;
      (void)!::read(g_signalPipe[0], &c, 1);
      if (stationPanel) stationPanel->OnTerminate();
      else if (vantor::app::CRS232TestDlg* panel = application.m_pMainWnd) panel->OnTerminate();
      else QApplication::closeAllWindows();
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
  }
  if (stationPanel) {
    // The station panel closes only once every download it started has ended.
    stationPanel->DoModal();
    return 0;
  }
  // The main panel quits once the generator jobs have ended; one still running when it goes is
  // stopped and waited for there, so it removes its temporaries before the program ends.
  application.InitInstance();
  return 0;
}
