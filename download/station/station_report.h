// What the production station tells whoever shows it (the command line as text or as JSON lines,
// the station panel): one report value per thing that happened, handed to one sink on the thread
// that runs the station, in the order it happened. A consumer picks out what it shows with
// std::visit; the sentences the consumers share are made in station_texts.h.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>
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

namespace report {

// The log cannot be opened or is no regular file: the station serves no device.
struct LogRefused {
  std::string error;
};
// Nothing to download to (all at once, no station): no device is attached.
struct NoDevice {};
// The bus cannot be read (said once until that changes).
struct BusUnreadable {
  std::string detail;
};
// The choice of device names several attached devices: none of them is served.
struct ChoiceMatchesSeveral {
  std::string choice;
  std::vector<StationDevice> devices;
};
// The station waits for a device to be plugged in.
struct Waiting {};
// The devices on the bus that the station serves (those the choice names) are now these, in
// path order: told at the first look at the bus and whenever a device comes or goes.
struct Attached {
  std::vector<StationDevice> devices;
};
struct Started {
  StationDevice device;
};
struct CannotStart {
  StationDevice device;
  std::string why;
};
// Every event of a device's download, as it came (for passing on whole); the reports below
// follow with what the station read of it.
struct Event {
  StationDevice device;
  DeviceEvent event;
};
struct Progress {
  StationDevice device;
  std::string slot;
  long long position = 0;
};
struct Message {
  StationDevice device;
  std::string slot;
  std::string text;
  bool error = false;
};
struct SlotResult {
  StationDevice device;
  SlotRecord result;
};
// A line of a device's download that is no event (its status lines, on its standard output).
struct Output {
  StationDevice device;
  std::string line;
  bool error = false;
};
// The device's download closed its output but did not end within the station's bound: it was
// ended (its record says it failed).
struct Lingered {
  StationDevice device;
  int seconds = 0;  // how long it was given
};
// The device's download has ended; `record` says what the device holds (it is logged). `next`:
// the station goes on, and serves the next device once this one is unplugged.
struct Ended {
  StationDevice device;
  DeviceRecord record;
  bool next = false;
};
// The record could not be logged: no further device is served.
struct LogFailed {
  StationDevice device;
  std::string error;
};
// A request to stop (the first, second, ...): every download ends at a chunk boundary and no
// later slot or device is started; `running` downloads are still ending.
struct Stopping {
  int request = 0;
  std::size_t running = 0;
};
// The station has ended: every download it started has ended and is logged.
struct Finished {
  StationTally tally;
};

}  // namespace report

using StationReport =
    std::variant<report::LogRefused, report::NoDevice, report::BusUnreadable, report::ChoiceMatchesSeveral,
                 report::Waiting, report::Attached, report::Started, report::CannotStart, report::Event,
                 report::Progress, report::Message, report::SlotResult, report::Output, report::Lingered,
                 report::Ended, report::LogFailed, report::Stopping, report::Finished>;

// Where the station's reports go; called on the station's thread.
using StationSink = std::function<void(const StationReport&)>;

// For std::visit with one lambda per report a consumer shows; `[](const auto&) {}` last takes
// the rest.
template <typename... Handlers>
struct ReportVisitor : Handlers... {
  using Handlers::operator()...;
};
template <typename... Handlers>
ReportVisitor(Handlers...) -> ReportVisitor<Handlers...>;

}  // namespace vantor::download::station
