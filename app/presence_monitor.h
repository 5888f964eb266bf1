// The presence poll's worker. It asks the USB transfer library whether a device answers
// (open_dev, the library loaded for the call and released after it) on a thread of its own, so
// loading the library and looking at the bus never hold up the panel. The panel's timer asks for
// a poll; the answer is kept in the presence flag (m_bUsbPresent), which the download engine and
// the console reader read, and posted to the panel, whose thread shows it. A request made while a
// poll is on its way is absorbed by that poll, so requests never pile up behind a slow bus.
// The answer names the device (bus path and serial) while one is there; it is looked up when the
// device comes, so a poll of a device that stays costs no more than the open.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/device_identity.h"
#include "download/usb_transport.h"
#include "platform/panel_worker.h"

namespace vantor::app {

// What one poll found.
struct PresenceAnswer {
  bool present = false;
  DeviceIdentity device;  // the device found; nothing known when absent
};

class PresenceMonitor {
 public:
  using ShowAnswer = std::function<void(const PresenceAnswer& answer)>;
  // `window`: the panel's window, where `show` runs with each answer (never once it has gone).
  // The poll's worker starts here and, when the monitor goes, ends after the poll in hand.
  PresenceMonitor(platform::WindowHandle window, ShowAnswer show);
  PresenceMonitor(const PresenceMonitor&) = delete;
  PresenceMonitor& operator=(const PresenceMonitor&) = delete;

  // From the panel's thread: poll the device. Returns at once.
  void requestPoll();
  // What the last poll found; false before the first.
  bool present() const { return present_.load(); }

 private:
  // The worker: a poll at each request, until it is asked to stop.
  void run(const std::atomic<bool>& stop);

  ShowAnswer show_;
  download::LibraryUsbTransport transport_;  // the worker's own
  std::atomic<bool> present_{false};
  DeviceIdentity device_;  // the worker's: the device while it stays
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  platform::PanelWorker worker_;  // last: the poll ends before what it uses goes
};

}  // namespace vantor::app
