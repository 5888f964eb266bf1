// One run of the production station for a panel: the station (download/station/station.h, the
// same one `vantor download --station` runs) as the job of a panel's worker
// (platform/panel_worker.h), its reports carried to the panel's thread.
//
// The worker reaches the panel only through the panel's window: each report of the station is
// posted there and handed to the panel (a StationRunPanel) in the order the station made them,
// and never once the window has gone; the end of the run is posted last (stationEnded). The
// worker never waits for the panel, and the panel never waits for a device: requestStop() asks
// the station to stop (every download ends at a chunk boundary) and returns at once; the end
// arrives as stationEnded.
#pragma once

#include "download/station/station.h"
#include "platform/panel_worker.h"

namespace vantor::app {

class StationRunPanel {
 public:
  virtual ~StationRunPanel() = default;
  // A report of the station, on the panel's thread. The events of the devices' downloads come
  // read (Progress, Message, SlotResult); Event itself is not carried.
  virtual void stationReport(const download::station::StationReport& report) = 0;
  // The run has ended: the station's own report of its end (Finished) came before; `ok` is what
  // Station::run said.
  virtual void stationEnded(bool ok) = 0;
};

class StationRun {
 public:
  // `window`: the panel's window, where `panel` is called. `bus`: where the station looks for
  // devices (the USB library's list unless a test gives another).
  StationRun(platform::WindowHandle window, StationRunPanel& panel, download::station::StationSettings settings,
             download::station::DeviceBus bus = download::station::attachedDevices);
  // A run still going is asked to stop and waited for: only where the panel's window has gone
  // (its reports are dropped then) or the run has ended (stationEnded), when it costs nothing.
  ~StationRun() = default;
  StationRun(const StationRun&) = delete;
  StationRun& operator=(const StationRun&) = delete;

  void start();
  // From the panel's thread (or any): stop. Returns at once.
  void requestStop() { worker_.requestStop(); }

 private:
  StationRunPanel& panel_;
  download::station::Station station_;
  platform::PanelWorker worker_;  // last: its job uses the members above
};

}  // namespace vantor::app
