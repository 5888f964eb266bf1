// The device console (Read USB). Started, it sends the device its request (the byte 0x40 on the
// output pipe "PIPE00", opened for that write alone), then reads the input pipe "PIPE01" while
// the device is present and hands every read to the panel as text (WM_PANEL_UPDATE code 1; a
// read of 0 bytes hands over an empty text). It keeps the USB transfer library loaded while it
// reads. All of it runs on the console's own thread, so a slow or hanging open never holds up
// the panel.
//
// When the output pipe cannot be opened the console ends there and the panel hears why (the
// library's reason, empty when it gives none); otherwise it ends after a poll has found no
// device, or when the panel goes, each time once its pending read has returned (within the
// library's receive time-out).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/panel_update.h"
#include "app/presence_monitor.h"
#include "platform/panel_worker.h"

namespace vantor::app {

class ConsoleReader {
 public:
  // Runs on the panel's thread when the request could not be sent (never once the window has
  // gone); the console has ended by then.
  using Refused = std::function<void(const std::string& reason)>;

  // Text goes to `panel` through its window `window`; `presence` says whether the device is there.
  // Going, the reader asks the console to stop and waits for it.
  ConsoleReader(platform::WindowHandle window, PanelUpdateTarget& panel, const PresenceMonitor& presence,
                Refused refused);

  // Starts the console; false, with nothing started, while one runs.
  bool start();
  // m_bReaderRunning: true from start() until the console's last step.
  bool running() const { return worker_.running(); }

 private:
  // The console's thread: the request, then the reads until the device goes or a stop. The
  // reason when the request could not be sent.
  std::optional<std::string> UsbConsoleThread(const std::atomic<bool>& stop);

  PanelUpdateTarget& panel_;
  const PresenceMonitor& presence_;
  Refused refused_;
  platform::PanelWorker worker_;  // last: the console ends before what it uses goes
};

}  // namespace vantor::app
