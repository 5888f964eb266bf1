// The device console reader. Once Read USB has sent the device its request, the reader reads the
// input pipe "PIPE01" while the device is present and hands every read to the panel as text
// (WM_PANEL_UPDATE code 1; a read of 0 bytes hands over an empty text). It keeps the USB
// transfer library loaded for its whole life. It ends after a poll has found no device, or when
// the panel goes, each time once its pending read has returned (within the library's receive
// time-out).
#pragma once

#include <atomic>
#include <thread>

#include "app/panel_update.h"
#include "app/presence_monitor.h"

namespace vantor::app {

class ConsoleReader {
 public:
  // Text goes to `panel` through its window `window`; `presence` says whether the device is there.
  ConsoleReader(platform::WindowHandle window, PanelUpdateTarget& panel, const PresenceMonitor& presence);
  // Asks the reader to stop and waits for it.
  ~ConsoleReader();
  ConsoleReader(const ConsoleReader&) = delete;
  ConsoleReader& operator=(const ConsoleReader&) = delete;

  // Starts the reader on its own thread; false, with nothing started, while one runs.
  bool start();
  // m_bReaderRunning: true from start() until the reader's last step.
  bool running() const { return running_.load(); }

 private:
  // The reader's thread. Ends with 1.
  int UsbConsoleThread();

  platform::WindowHandle window_;
  PanelUpdateTarget& panel_;
  const PresenceMonitor& presence_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vantor::app
