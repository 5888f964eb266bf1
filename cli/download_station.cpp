#include "cli/download_station.h"

#include <signal.h>

#include <cstdio>
#include <set>

#include "cli/command.h"
#include "cli/device_choice.h"
#include "cli/device_runs.h"
#include "download/rz8usb/device_list.h"

namespace vantor::cli {
namespace {

constexpr int kPollMs = 500;  // how often the bus is looked at

class Station {
 public:
  Station(const StationSettings& settings, JsonProgress* json, const std::atomic<int>& stop)
      : settings_(settings), json_(json), stop_(stop), runs_(settings.arguments, json != nullptr) {}

  bool stopped() const { return stop_.load() != 0; }

  void say(const std::string& text, bool error = false) {
    if (json_ != nullptr) return json_->message(text, error);
    std::fprintf(error ? stderr : stdout, "%s\n", text.c_str());
    std::fflush(error ? stderr : stdout);
  }

  // The matching devices on the bus now (only the chosen one, when one was chosen).
  std::vector<rz8usb::DeviceEntry> present() {
    const rz8usb::Config config = rz8usb::readConfig();
    std::vector<rz8usb::DeviceEntry> found;
    for (const auto& d : rz8usb::listDevices(config).devices) {
      if (d.matches && (config.select.empty() || rz8usb::selects(config.select, d))) found.push_back(d);
    }
    return found;
  }

  void start(const rz8usb::DeviceEntry& device) {
    std::string error;
    const std::string name = "[" + device.path + "]" + (device.serial.empty() ? "" : " serial " + device.serial);
    if (!runs_.start(device.path, error)) {
      say(name + ": cannot start its download: " + error, true);
      ++failed_;
      handled_.insert(device.path);
      return;
    }
    say(name + ": download started");
    waiting_ = false;
  }

  void collect(int waitMs) {
    for (const auto& e : runs_.poll(waitMs)) {
      (e.ok ? done_ : failed_) += 1;
      if (!e.ok) failedPaths_ += (failedPaths_.empty() ? "" : ", ") + e.path;
      handled_.insert(e.path);
      say("[" + e.path + "] " + (e.ok ? "done" : "failed") + (settings_.loop ? "; unplug it for the next one" : ""));
    }
  }

  int summary() {
    const std::string text = "vantor download: " + std::to_string(done_ + failed_) + " device(s): " +
                             std::to_string(done_) + " done, " + std::to_string(failed_) + " failed" +
                             (failedPaths_.empty() ? "" : " (" + failedPaths_ + ")");
    if (json_ != nullptr) {
      json_->event("summary", "\"done\":" + std::to_string(done_) + ",\"failed\":" + std::to_string(failed_));
    } else {
      std::printf("%s\n", text.c_str());
    }
    return failed_ == 0 ? kExitOk : kExitFailed;
  }

  int once() {
    const auto devices = present();
    if (devices.empty()) {
      say("vantor download: no device", true);
      return kExitFailed;
    }
    for (const auto& d : devices) start(d);
    while (runs_.running() > 0) {
      if (stopped()) runs_.stopAll();
      collect(kPollMs);
    }
    return summary();
  }

  int loop() {
    while (!stopped()) {
      const auto devices = present();
      std::set<std::string> there;
      for (const auto& d : devices) there.insert(d.path);
      // A device done or failed is served again only after it has been unplugged.
      for (auto it = handled_.begin(); it != handled_.end();) {
        it = there.count(*it) == 0 ? handled_.erase(it) : std::next(it);
      }
      for (const auto& d : devices) {
        if (handled_.count(d.path) != 0 || runs_.runningOn(d.path)) continue;
        if (!settings_.allDevices && runs_.running() > 0) break;
        start(d);
      }
      if (runs_.running() == 0 && !waiting_) {
        say("Waiting for a device (Ctrl-C ends the station)...");
        waiting_ = true;
      }
      collect(kPollMs);
    }
    runs_.stopAll();
    while (runs_.running() > 0) collect(kPollMs);
    return summary();
  }

 private:
  const StationSettings& settings_;
  JsonProgress* json_;
  const std::atomic<int>& stop_;
  DeviceRuns runs_;
  std::set<std::string> handled_;
  int done_ = 0;
  int failed_ = 0;
  std::string failedPaths_;
  bool waiting_ = false;
};

}  // namespace

int runStation(const StationSettings& settings, JsonProgress* json, const std::atomic<int>& stop) {
  Station station(settings, json, stop);
  return settings.loop ? station.loop() : station.once();
}

}  // namespace vantor::cli
