#include "app/station_run.h"

#include <variant>

namespace vantor::app {
namespace {

// The call runs on the panel's thread, or never once its window has gone.
void postToPanel(platform::WindowHandle window, std::function<void()> call) {
  platform::PostCall(window, std::move(call));
}

}  // namespace

StationRun::StationRun(platform::WindowHandle window, StationRunPanel& panel,
                       download::station::StationSettings settings, download::station::DeviceBus bus)
    : window_(window),
      panel_(panel),
      station_(
          std::move(settings),
          [window, &panel](const download::station::StationReport& report) {
            // The panel reads a download's events as the reports that follow each.
            if (std::holds_alternative<download::station::report::Event>(report)) return;
            postToPanel(window, [&panel, report] { panel.stationReport(report); });
          },
          std::move(bus)) {}

StationRun::~StationRun() {
  requestStop();
  join();
}

void StationRun::start() {
  runner_.start(
      [this](const std::atomic<bool>&) {
        // The station reads its stop requests itself (the wake below): the flag adds nothing.
        const bool ok = station_.run();
        // The last call of the run: every report of the station is handled before it.
        postToPanel(window_, [&panel = panel_, ok] { panel.stationEnded(ok); });
        return ok ? 1 : 0;
      },
      [this] { station_.requestStop(); });
}

}  // namespace vantor::app
