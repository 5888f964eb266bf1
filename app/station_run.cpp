#include "app/station_run.h"

#include <variant>

namespace vantor::app {

StationRun::StationRun(platform::WindowHandle window, StationRunPanel& panel,
                       download::station::StationSettings settings, download::station::DeviceBus bus)
    : panel_(panel),
      station_(
          std::move(settings),
          [window, &panel](const download::station::StationReport& report) {
            // The panel reads a download's events as the reports that follow each.
            if (std::holds_alternative<download::station::report::Event>(report)) return;
            platform::PostCall(window, [&panel, report] { panel.stationReport(report); });
          },
          std::move(bus)),
      worker_(window) {}

void StationRun::start() {
  worker_.start(
      // The station reads its stop requests itself (the wake below): the flag adds nothing.
      [this](const std::atomic<bool>&) { return station_.run(); },
      // The last call of the run: every report of the station is handled before it.
      [&panel = panel_](bool ok) { panel.stationEnded(ok); }, [this] { station_.requestStop(); });
}

}  // namespace vantor::app
