// The production station: downloads the same files to device after device, each in a process
// of its own (device_processes.h).
//
//   all at once (loop off)  every device attached now, at once; ends when each has ended
//   station (loop on)       waits for devices to be plugged in, downloads to each (one at a
//                           time, or every new one at once with allDevices), waits for it to be
//                           unplugged, and goes on until stopped
//
// It reads each download's JSON events (slot progress, messages, each slot's result with its
// bytes, SHA-256 and reason), keeps the count of devices done and failed, logs one record per
// device (device_record.h) to a log that is opened and checked before the first device, and
// reports all of it to its sink (station_report.h). A stop (requestStop, from any thread) asks
// every download to end at a chunk boundary and starts nothing more; later requests are reported
// and change nothing else. The station never ends while a download it started still runs: it
// waits for each and logs what each device holds. A download that closed its output but keeps
// running is ended after settings.lingerMs (and reported): the station never hangs on one.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/line_file.h"
#include "download/station/device_processes.h"
#include "download/station/station_report.h"

namespace vantor::download::station {

struct StationSettings {
  std::string program;                        // the vantor program that downloads to one device
  std::vector<std::string> arguments;         // its slot options ("--fw", "fw.hdr", ...; release/station_settings.h)
  std::array<std::string, kSlotCount> files;  // the file of each slot, empty when unused
  ReleaseBundle release;                      // the bundle the files are members of, if any
  bool allDevices = false;                    // several devices at once
  bool loop = false;                          // a station: wait for devices until stopped
  std::string choice;                         // --device: only the devices it names
  std::string logPath;                        // --log; empty: none
  int pollMs = 500;                           // how often the bus is looked at
  int lingerMs = 3000;                        // how long a download that closed its output may go on
};

// The bus as it is now: the matching devices, in path order.
struct BusView {
  bool readable = true;
  std::string detail;  // why it cannot be read
  std::vector<StationDevice> devices;
};
using DeviceBus = std::function<BusView()>;
// The devices librz8usb.so lists (RZ8USB_BACKEND and the rest of its environment).
BusView attachedDevices();

class Station {
 public:
  Station(StationSettings settings, StationSink sink, DeviceBus bus = attachedDevices);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Serves devices until done (all at once) or stopped (station); false when a device failed,
  // a record could not be logged, or nothing could be served.
  bool run();

  // From any thread (a signal's, a panel's Stop button): stop.
  void requestStop();

 private:
  struct Work {
    StationDevice device;
    std::vector<SlotRecord> results;
    std::string lastError;  // the last error message its download gave
  };
  bool present(std::vector<StationDevice>& devices);
  void tellAttached(const std::vector<StationDevice>& devices);
  void start(const StationDevice& device);
  void serve(const std::vector<StationDevice>& devices);
  void turn(int waitMs);
  void take(const DeviceProcesses::Line& line);
  void dispatch(Work& work, const DeviceEvent& event);
  void finish(const std::string& path, int status);
  void tell(StationReport report) const { sink_(report); }
  DeviceRecord recordOf(const Work& work, int status) const;
  void handleStops();
  bool stopped() const { return stopsSeen_ > 0; }

  StationSettings settings_;
  StationSink sink_;
  DeviceBus bus_;
  common::LineFile log_;
  std::unique_ptr<DeviceProcesses> processes_;
  std::map<std::string, Work> work_;  // the downloads running, by path
  std::set<std::string> handled_;     // served; served again only once unplugged
  std::string ambiguous_;             // the devices the choice last named together
  std::string busProblem_;            // why the bus could not be read, last time
  std::string attachedKey_ = "\n";    // the devices last told as attached (none told yet)
  StationTally tally_;
  bool waiting_ = false;
  bool noMore_ = false;               // the log failed: no further device
  std::atomic<int> stopRequests_{0};
  int stopsSeen_ = 0;
  int wakeFd_ = -1;                   // readable once a stop is requested
};

}  // namespace vantor::download::station
