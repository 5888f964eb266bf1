/*
 * Runs presence polls on a worker thread, woken through a flag and condition variable, and posts
 * each answer to the panel's window.
 */
#include "app/presence_monitor.h"

namespace vantor::app {

PresenceMonitor::PresenceMonitor(platform::WindowHandle window, ShowAnswer show)
    : show_(std::move(show)), worker_(window) {
  worker_.start([this](const std::atomic<bool>& stop) { run(stop); }, [] {},
                [this] {
                  // Under the lock: the worker is either before its wait, and sees the stop,
                  // or in it, and is woken.
                  std::lock_guard lock(mutex_);
                  wake_.notify_one();
                });
}

void PresenceMonitor::requestPoll() {
  {
    std::lock_guard lock(mutex_);
    requested_ = true;
  }
  wake_.notify_one();
}

void PresenceMonitor::run(const std::atomic<bool>& stop) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return requested_ || stop.load(); });
      if (stop.load()) return;
      // The flag is cleared under the lock before probing, so a request made during the probe sets
      // it again and gets one more poll.
      requested_ = false;
    }
    PresenceAnswer answer;
    answer.present = download::probeDevice(transport_);
    if (answer.present && !present_.load()) device_ = identifyDevice();
    if (!answer.present) device_ = {};
    answer.device = device_;
    present_ = answer.present;
    // Both show_ and answer are captured by value, so the posted call owns its own copies.
    worker_.post([show = show_, answer] { show(answer); });
  }
}

}  // namespace vantor::app
