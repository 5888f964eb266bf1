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
    PresenceAnswer answer;
    answer.present = download::probeDevice(transport_);
    if (answer.present && !present_.load()) device_ = identifyDevice();
    if (!answer.present) device_ = {};
    answer.device = device_;
    present_ = answer.present;
    platform::PostCall(window_, [show = show_, answer] { show(answer); });
  }
}

}  // namespace vantor::app
