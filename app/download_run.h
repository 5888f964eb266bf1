// One download of the main panel, run on a worker thread so the panel keeps painting and
// answering while the device takes the files.
//
// DownloadRun is the engine's panel (download::DownloadPanel) on the worker's side. It reaches
// the main panel only through the panel's window, whose thread does the showing:
//   status lines, bar ranges and positions, the Download button   posted, in the engine's order
//   the queued button state (WM_PANEL_UPDATE code 0)              posted
//   progress reports (WM_PANEL_UPDATE codes 2..5)                 posted when the value changes
//   message boxes                                                 shown on the panel's thread
//                                                                 while the worker waits
//   how each slot ended                                           posted as one status line, and
//                                                                 whether it failed (its bar shows it)
//   the end of the run                                            posted last (runEnded)
// The slot paths are taken when the run starts (with a slot source, a release bundle, the engine
// reads the slots from it and the paths only name them); the worker opens the device with a USB
// transport of its own. The result line of a slot that reached the device names the device
// ("[device sim-1, serial Q8-0001]"), as the library chose it when the run began. The panel's
// thread never waits for the worker: requestStop() asks the engine to end at its next chunk
// boundary (the pauses between retries are then skipped) and the end arrives as runEnded. The
// run goes once runEnded has arrived, or after the panel's window (then it is asked to stop and
// waited for: nothing of the panel's thread is needed any more).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/device_identity.h"
#include "app/panel_update.h"
#include "app/presence_monitor.h"
#include "download/download_panel.h"
#include "download/slot_source.h"
#include "platform/panel_worker.h"

namespace vantor::app {

// What the panel's side of a run does with the worker's requests; every call, and the run's
// WM_PANEL_UPDATE (OnPanelUpdate), arrives on the panel's thread.
class DownloadRunPanel : public PanelUpdateTarget {
 public:
  virtual void appendStatusLine(const std::string& line) = 0;
  virtual void runMessageBox(const std::string& text) = 0;   // AfxMessageBox
  virtual void runErrorBox(const std::string& text) = 0;     // "Error", information icon
  virtual void enableDownloadButton(bool enable) = 0;
  virtual void setProgressRange(int slot, int lower, int upper) = 0;
  virtual void setProgressPos(int slot, int position) = 0;
  // A slot has ended; `failed`: it did not go to the device whole.
  virtual void markSlot(int slot, bool failed) = 0;
  // The run has ended; `results` are its per-slot result lines, in slot order.
  virtual void runEnded(const std::vector<std::string>& results) = 0;
};

class DownloadRun final : public download::DownloadPanel {
 public:
  // `window`: the panel's window, where the run's calls and WM_PANEL_UPDATE go; `presence`:
  // the presence poll, whose flag the engine reads before each slot.
  DownloadRun(platform::WindowHandle window, DownloadRunPanel& panel,
              std::array<std::string, download::kSlotCount> paths, const PresenceMonitor& presence,
              std::shared_ptr<download::SlotSource> source = nullptr);

  // Starts the engine on a worker thread.
  void start();
  // From the panel's thread: end at the next chunk boundary; later slots are not sent.
  void requestStop() { worker_.requestStop(); }

  // download::DownloadPanel, called on the worker thread.
  std::string slotPath(int slot) const override;
  void appendStatusLine(const std::string& line) override;
  void messageBox(const std::string& text) override;
  void errorBox(const std::string& text) override;
  void enableDownloadButton(bool enable) override;
  void setProgressRange(int slot, int lower, int upper) override;
  void setProgressPos(int slot, int position) override;
  void postDownloadButton(bool enable) override;
  void slotProgress(int slot, long position) override;
  bool usbPresent() const override { return presence_.present(); }
  void pause(int milliseconds) override;
  bool stopRequested() const override { return worker_.stopRequested(); }
  void slotEnded(int slot, const download::SlotReport& report) override;

 private:
  void post(std::function<void(DownloadRunPanel&)> call);

  DownloadRunPanel& panel_;
  std::array<std::string, download::kSlotCount> paths_;
  const PresenceMonitor& presence_;
  std::shared_ptr<download::SlotSource> source_;
  std::array<long, download::kSlotCount> lastPosted_{};
  std::vector<std::string> results_;
  DeviceIdentity device_;  // the worker's: the device the run talks to
  platform::PanelWorker worker_;  // last: the run ends before what it uses goes
};

}  // namespace vantor::app
