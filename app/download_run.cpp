#include "app/download_run.h"

#include <filesystem>

#include "download/download_engine.h"
#include "download/slot_report.h"
#include "download/usb_transport.h"

namespace vantor::app {

DownloadRun::DownloadRun(platform::WindowHandle window, DownloadRunPanel& panel,
                         std::array<std::string, download::kSlotCount> paths, const PresenceMonitor& presence,
                         std::shared_ptr<download::SlotSource> source)
    : panel_(panel), paths_(std::move(paths)), presence_(presence), source_(std::move(source)), worker_(window) {}

void DownloadRun::start() {
  worker_.start(
      [this](const std::atomic<bool>&) {
        device_ = identifyDevice();
        download::LibraryUsbTransport transport;
        download::DownloadEngine engine(*this, transport);
        engine.setSlotSource(source_.get());
        engine.run();
        return results_;
      },
      [&panel = panel_](const std::vector<std::string>& results) { panel.runEnded(results); });
}

void DownloadRun::post(std::function<void(DownloadRunPanel&)> call) {
  worker_.post([&panel = panel_, call = std::move(call)] { call(panel); });
}

std::string DownloadRun::slotPath(int slot) const {
  return slot >= 0 && slot < download::kSlotCount ? paths_[static_cast<std::size_t>(slot)] : std::string();
}

void DownloadRun::appendStatusLine(const std::string& line) {
  post([line](DownloadRunPanel& panel) { panel.appendStatusLine(line); });
}

void DownloadRun::messageBox(const std::string& text) {
  worker_.send([this, &text] { panel_.runMessageBox(text); });
}

void DownloadRun::errorBox(const std::string& text) {
  worker_.send([this, &text] { panel_.runErrorBox(text); });
}

void DownloadRun::enableDownloadButton(bool enable) {
  post([enable](DownloadRunPanel& panel) { panel.enableDownloadButton(enable); });
}

void DownloadRun::setProgressRange(int slot, int lower, int upper) {
  post([=](DownloadRunPanel& panel) { panel.setProgressRange(slot, lower, upper); });
}

void DownloadRun::setProgressPos(int slot, int position) {
  if (slot >= 0 && slot < download::kSlotCount) lastPosted_[static_cast<std::size_t>(slot)] = position;
  post([=](DownloadRunPanel& panel) { panel.setProgressPos(slot, position); });
}

void DownloadRun::postDownloadButton(bool enable) {
  PostPanelUpdate(worker_.window(), panel_, DownloadButtonUpdate{enable});
}

void DownloadRun::slotProgress(int slot, long position) {
  // Once per chunk: only a new position is worth a message (a fast device takes thousands of
  // chunks a second, the bar shows a hundred steps).
  if (slot < 0 || slot >= download::kSlotCount) return;
  long& last = lastPosted_[static_cast<std::size_t>(slot)];
  if (last == position) return;
  last = position;
  PostPanelUpdate(worker_.window(), panel_, SlotProgressUpdate{slot, position});
}

void DownloadRun::pause(int milliseconds) {
  // A run that is being stopped does not wait between retries: it ends as soon as the write
  // in hand is decided.
  if (!stopRequested()) DownloadPanel::pause(milliseconds);
}

namespace {

// Whether any of the slot's bytes went to the device (the transfer began).
bool reachedDevice(download::SlotOutcome outcome) {
  using download::SlotOutcome;
  switch (outcome) {
    case SlotOutcome::Sent:
    case SlotOutcome::PreambleFailed:
    case SlotOutcome::PayloadFailed:
    case SlotOutcome::FileChanged:
    case SlotOutcome::Stopped:
      return true;
    default:
      return false;
  }
}

}  // namespace

void DownloadRun::slotEnded(int slot, const download::SlotReport& report) {
  // The panel names the file by its name: the slot's path edit shows the rest.
  std::string line = download::slotResultLine(slot, report, std::filesystem::path(slotPath(slot)).filename().string());
  if (line.empty()) return;
  if (reachedDevice(report.outcome) && device_.known()) line += " [device " + describeDevice(device_) + "]";
  results_.push_back(line);
  appendStatusLine("-> " + line);
  post([slot, failed = download::isFailure(report.outcome)](DownloadRunPanel& panel) { panel.markSlot(slot, failed); });
}

}  // namespace vantor::app
