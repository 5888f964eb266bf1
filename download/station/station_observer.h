// What the production station tells whoever shows it: the command line (text or JSON lines)
// and the station panel. Every call comes from the thread that runs the station.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "download/station/device_event.h"
#include "download/station/device_record.h"

namespace vantor::download::station {

struct StationDevice {
  std::string path;    // bus path: "1-4.2", "sim-2"
  std::string serial;  // empty when none
};

struct StationTally {
  int done = 0;
  int failed = 0;
  std::vector<std::string> failedPaths;  // in the order they ended
  bool logFailed = false;                // a record could not be logged
};

class StationObserver {
 public:
  virtual ~StationObserver() = default;

  // The log cannot be opened or is no regular file: the station serves no device.
  virtual void logRefused(const std::string& /*error*/) {}
  // Nothing to download to (all at once, no station): no device is attached.
  virtual void noDevice() {}
  // The bus cannot be read (said once until that changes).
  virtual void busUnreadable(const std::string& /*detail*/) {}
  // The choice of device names several attached devices: none of them is served.
  virtual void choiceMatchesSeveral(const std::string& /*choice*/, const std::vector<StationDevice>& /*devices*/) {}
  // The station waits for a device to be plugged in.
  virtual void waiting() {}
  // The devices on the bus that the station serves (those the choice names) are now these, in
  // path order: told at the first look at the bus and whenever a device comes or goes.
  virtual void attached(const std::vector<StationDevice>& /*devices*/) {}

  virtual void started(const StationDevice&) {}
  virtual void cannotStart(const StationDevice&, const std::string& /*why*/) {}
  // Every event of a device's download, as it came (for passing on whole).
  virtual void event(const StationDevice&, const DeviceEvent&) {}
  // The same, read: a slot's progress, a message, how a slot ended.
  virtual void progress(const StationDevice&, const std::string& /*slot*/, long long /*position*/) {}
  virtual void message(const StationDevice&, const std::string& /*slot*/, const std::string& /*text*/, bool /*error*/) {}
  virtual void slotResult(const StationDevice&, const SlotRecord&) {}
  // A line of a device's download that is no event (its status lines, on its standard output).
  virtual void output(const StationDevice&, const std::string& /*line*/, bool /*error*/) {}
  // The device's download has ended; `record` says what the device holds (it is logged).
  // `next`: the station goes on, and serves the next device once this one is unplugged.
  virtual void ended(const StationDevice&, const DeviceRecord& /*record*/, bool /*next*/) {}
  // The record could not be logged: no further device is served.
  virtual void logFailed(const StationDevice&, const std::string& /*error*/) {}

  // A request to stop (the first, second, ...): every download ends at a chunk boundary and no
  // later slot or device is started; `running` downloads are still ending.
  virtual void stopping(int /*request*/, std::size_t /*running*/) {}
  // The station has ended: every download it started has ended and is logged.
  virtual void finished(const StationTally&) {}
};

}  // namespace vantor::download::station
