#include "app/presence_monitor.h"

namespace vantor::app {

PresenceMonitor::PresenceMonitor(platform::WindowHandle window, ShowAnswer show)
    : window_(window), show_(std::move(show)), worker_([this] { run(); }) {}

PresenceMonitor::~PresenceMonitor() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void PresenceMonitor::requestPoll() {
  {
    std::lock_guard lock(mutex_);
    requested_ = true;
  }
  wake_.notify_one();
}

void PresenceMonitor::run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return requested_ || quit_; });
      if (quit_) return;
      requested_ = false;
    }
    const bool found = download::probeDevice(transport_);
    present_ = found;
    platform::PostCall(window_, [show = show_, found] { show(found); });
  }
}

}  // namespace vantor::app
