#include "app/station_run.h"

namespace vantor::app {

using download::station::DeviceRecord;
using download::station::SlotRecord;
using download::station::StationDevice;
using download::station::StationTally;

template <typename Call>
void QueuedStationObserver::post(Call call) {
  // The arguments travel by value in the call; the target is the panel, alive while its window is.
  platform::PostCall(window_, [&target = target_, call = std::move(call)] { call(target); });
}

void QueuedStationObserver::logRefused(const std::string& error) {
  post([error](StationObserver& t) { t.logRefused(error); });
}

void QueuedStationObserver::noDevice() {
  post([](StationObserver& t) { t.noDevice(); });
}

void QueuedStationObserver::busUnreadable(const std::string& detail) {
  post([detail](StationObserver& t) { t.busUnreadable(detail); });
}

void QueuedStationObserver::choiceMatchesSeveral(const std::string& choice, const std::vector<StationDevice>& devices) {
  post([choice, devices](StationObserver& t) { t.choiceMatchesSeveral(choice, devices); });
}

void QueuedStationObserver::waiting() {
  post([](StationObserver& t) { t.waiting(); });
}

void QueuedStationObserver::attached(const std::vector<StationDevice>& devices) {
  post([devices](StationObserver& t) { t.attached(devices); });
}

void QueuedStationObserver::started(const StationDevice& device) {
  post([device](StationObserver& t) { t.started(device); });
}

void QueuedStationObserver::cannotStart(const StationDevice& device, const std::string& why) {
  post([device, why](StationObserver& t) { t.cannotStart(device, why); });
}

void QueuedStationObserver::progress(const StationDevice& device, const std::string& slot, long long position) {
  post([device, slot, position](StationObserver& t) { t.progress(device, slot, position); });
}

void QueuedStationObserver::message(const StationDevice& device, const std::string& slot, const std::string& text,
                                    bool error) {
  post([device, slot, text, error](StationObserver& t) { t.message(device, slot, text, error); });
}

void QueuedStationObserver::slotResult(const StationDevice& device, const SlotRecord& result) {
  post([device, result](StationObserver& t) { t.slotResult(device, result); });
}

void QueuedStationObserver::output(const StationDevice& device, const std::string& line, bool error) {
  post([device, line, error](StationObserver& t) { t.output(device, line, error); });
}

void QueuedStationObserver::ended(const StationDevice& device, const DeviceRecord& record, bool next) {
  post([device, record, next](StationObserver& t) { t.ended(device, record, next); });
}

void QueuedStationObserver::logFailed(const StationDevice& device, const std::string& error) {
  post([device, error](StationObserver& t) { t.logFailed(device, error); });
}

void QueuedStationObserver::stopping(int request, std::size_t running) {
  post([request, running](StationObserver& t) { t.stopping(request, running); });
}

void QueuedStationObserver::finished(const StationTally& tally) {
  post([tally](StationObserver& t) { t.finished(tally); });
}

StationRun::StationRun(platform::WindowHandle window, StationRunPanel& panel,
                       download::station::StationSettings settings, download::station::DeviceBus bus)
    : window_(window), panel_(panel), queued_(window, panel), station_(std::move(settings), queued_, std::move(bus)) {}

StationRun::~StationRun() {
  requestStop();
  join();
}

void StationRun::start() {
  worker_ = std::thread([this] {
    const bool ok = station_.run();
    // The last call of the run: every report of the station is handled before it.
    platform::PostCall(window_, [&panel = panel_, ok] { panel.stationEnded(ok); });
  });
}

void StationRun::join() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace vantor::app
