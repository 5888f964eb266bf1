// One run of the production station for a panel: the station (download/station/station.h, the
// same one `vantor download --station` runs) on a worker thread, its reports carried to the
// panel's thread.
//
// The worker reaches the panel only through the panel's window: each report of the station is
// posted there and made on the panel (a StationRunPanel, which is a StationObserver) in the order
// the station made them, and never once the window has gone; the end of the run is posted last
// (stationEnded). The worker never waits for the panel, and the panel never waits for a device:
// requestStop() asks the station to stop (every download ends at a chunk boundary) and returns
// at once; the end arrives as stationEnded.
#pragma once

#include <memory>
#include <thread>

#include "download/station/station.h"
#include "platform/message_window.h"

namespace vantor::app {

class StationRunPanel : public download::station::StationObserver {
 public:
  // The run has ended: the station's own report of its end (finished) came before; `ok` is what
  // Station::run said.
  virtual void stationEnded(bool ok) = 0;
};

// The station's reports, made on the panel's thread (each call posted to `window`).
class QueuedStationObserver final : public download::station::StationObserver {
 public:
  QueuedStationObserver(platform::WindowHandle window, download::station::StationObserver& target)
      : window_(window), target_(target) {}

  void logRefused(const std::string& error) override;
  void noDevice() override;
  void busUnreadable(const std::string& detail) override;
  void choiceMatchesSeveral(const std::string& choice,
                            const std::vector<download::station::StationDevice>& devices) override;
  void waiting() override;
  void attached(const std::vector<download::station::StationDevice>& devices) override;
  void started(const download::station::StationDevice& device) override;
  void cannotStart(const download::station::StationDevice& device, const std::string& why) override;
  // event() is not carried: the panel reads the events as the calls below.
  void progress(const download::station::StationDevice& device, const std::string& slot, long long position) override;
  void message(const download::station::StationDevice& device, const std::string& slot, const std::string& text,
               bool error) override;
  void slotResult(const download::station::StationDevice& device, const download::station::SlotRecord& result) override;
  void output(const download::station::StationDevice& device, const std::string& line, bool error) override;
  void ended(const download::station::StationDevice& device, const download::station::DeviceRecord& record,
             bool next) override;
  void logFailed(const download::station::StationDevice& device, const std::string& error) override;
  void stopping(int request, std::size_t running) override;
  void finished(const download::station::StationTally& tally) override;

 private:
  template <typename Call>
  void post(Call call);

  platform::WindowHandle window_;
  download::station::StationObserver& target_;
};

class StationRun {
 public:
  // `window`: the panel's window, where `panel` is called. `bus`: where the station looks for
  // devices (the USB library's list unless a test gives another).
  StationRun(platform::WindowHandle window, StationRunPanel& panel, download::station::StationSettings settings,
             download::station::DeviceBus bus = download::station::attachedDevices);
  // A run still going is asked to stop and waited for: only where the panel's window has gone
  // (its reports are dropped then) or the run has ended.
  ~StationRun();
  StationRun(const StationRun&) = delete;
  StationRun& operator=(const StationRun&) = delete;

  void start();
  // From the panel's thread (or any): stop. Returns at once.
  void requestStop() { station_.requestStop(); }
  // Waits for the worker; after stationEnded, when it is leaving.
  void join();

 private:
  platform::WindowHandle window_;
  StationRunPanel& panel_;
  QueuedStationObserver queued_;
  download::station::Station station_;
  std::thread worker_;
};

}  // namespace vantor::app
