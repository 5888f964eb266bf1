// Downloads to more than one device: to every matching device at once (--all-devices), or as a
// station (--station) that waits for devices to be plugged in, downloads to each as it comes
// (one at a time, or every new one at once with --all-devices), waits for it to be unplugged
// and goes on until Ctrl-C, then says how many devices were done and how many failed. Each
// device's download runs in a process of its own (device_runs.h), which prints, and logs with
// --log, its own result.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "cli/progress_json.h"

namespace vantor::cli {

struct StationSettings {
  std::vector<std::string> arguments;  // for each device's `vantor download`
  bool allDevices = false;             // several devices at once
  bool loop = false;                   // a station: wait for devices until stopped
};

// `stop`: set by Ctrl-C or SIGTERM, which end the station (and its downloads at a chunk boundary).
int runStation(const StationSettings& settings, JsonProgress* json, const std::atomic<int>& stop);

}  // namespace vantor::cli
