/*
 * Runs the production station on one thread. It reads the bus, picks devices, starts one download
 * process per device through DeviceProcesses, and reads each process's lines as events. When a
 * process ends, it builds, logs and reports a DeviceRecord. work_ holds running downloads by path,
 * handled_ holds served devices until they are unplugged, and tally_ counts outcomes. A stop from
 * another thread only bumps an atomic counter and the eventfd; handleStops acts on it at the end
 * of each turn. run creates processes_, so every other step depends on it.
 */
#include "download/station/station.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "common/utc_time.h"
#include "download/rz8usb/device_list.h"

namespace vantor::download::station {

// Keeps only listed devices whose matches flag is set; readable and detail pass through so present
// can report an unreadable bus.
BusView attachedDevices() {
  const rz8usb::DeviceListing listing = rz8usb::listDevices(rz8usb::readConfig());
  BusView view;
  view.readable = listing.readable;
  view.detail = listing.detail;
  for (const auto& d : listing.devices) {
    if (d.matches) view.devices.push_back({d.path, d.serial});
  }
  return view;
}

Station::Station(StationSettings settings, StationSink sink, DeviceBus bus)
    : settings_(std::move(settings)), sink_(std::move(sink)), bus_(std::move(bus)) {
  // turn hands this counter to poll, so a stop request cuts a wait of pollMs short. If eventfd
  // fails, wakeFd_ is -1 and stops are still counted in stopRequests_.
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Station::~Station() {
  processes_.reset();  // asks what still runs to stop, and waits for it
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void Station::requestStop() {
  // Touches only the atomic counter and the eventfd, leaving every other station member to the
  // station thread.
  stopRequests_.fetch_add(1);
  const std::uint64_t one = 1;
  if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof one) < 0) {
    // The counter is full of unread wake-ups: the station wakes anyway.
  }
}

void Station::handleStops() {
  std::uint64_t drained = 0;
  // Reading empties the eventfd so the next poll does not wake at once. The count of stops comes
  // from stopRequests_, not from the value read. For example, three requests before a turn give
  // three Stopping reports, numbered 1, 2 and 3.
  if (wakeFd_ >= 0 && ::read(wakeFd_, &drained, sizeof drained) < 0) drained = 0;
  const int requests = stopRequests_.load();
  while (stopsSeen_ < requests) {
    ++stopsSeen_;
    // Each download is asked once; a later request has nothing more to ask of it.
    processes_->stopAll();
    tell(report::Stopping{stopsSeen_, processes_->running()});
  }
}

bool Station::present(std::vector<StationDevice>& devices) {
  BusView bus = bus_();
  // An unreadable bus is reported only when its detail differs from last time; a readable look
  // clears busProblem_, so the same failure is reported again later.
  if (!bus.readable) {
    if (bus.detail != busProblem_) tell(report::BusUnreadable{bus.detail});
    busProblem_ = bus.detail;
    devices.clear();
    return false;
  }
  busProblem_.clear();
  devices = std::move(bus.devices);
  if (settings_.choice.empty()) {
    tellAttached(devices);
    return true;
  }
  std::vector<StationDevice> chosen;
  for (const StationDevice& d : devices) {
    rz8usb::DeviceEntry entry;
    entry.path = d.path;
    entry.serial = d.serial;
    if (rz8usb::selects(settings_.choice, entry)) chosen.push_back(d);
  }
  devices.clear();
  if (chosen.size() > 1) {
    // A choice must name one device: none of those it names is served.
    std::string key;
    // Space-joined paths form a key, so the same ambiguous set is reported once. The empty list
    // passed to tellAttached means none of them is served.
    for (const auto& d : chosen) key += d.path + " ";
    if (key != ambiguous_) tell(report::ChoiceMatchesSeveral{settings_.choice, chosen});
    ambiguous_ = key;
    tellAttached(devices);
    return true;
  }
  ambiguous_.clear();
  devices = std::move(chosen);
  tellAttached(devices);
  return true;
}

void Station::tellAttached(const std::vector<StationDevice>& devices) {
  std::string key;
  // Each device adds "path\tserial\n". The initial "\n" never equals a key built here, so the
  // first look is always reported, even with no device.
  for (const auto& d : devices) key += d.path + '\t' + d.serial + '\n';
  if (key == attachedKey_) return;
  attachedKey_ = key;
  tell(report::Attached{devices});
}

void Station::start(const StationDevice& device) {
  // A bus that lists a device twice gets one download to it.
  if (processes_->runningOn(device.path)) return;
  std::string error;
  Work work;
  work.device = device;
  // On failure the work is still recorded and finished with status -1. Its record then fails every
  // slot with lastError as the reason, and the device joins handled_.
  if (!processes_->start(device.path, error)) {
    tell(report::CannotStart{device, error});
    work.lastError = "its download could not be started: " + error;
    work_[device.path] = std::move(work);
    finish(device.path, -1);
    return;
  }
  work_[device.path] = std::move(work);
  tell(report::Started{device});
  // Clearing waiting_ lets Waiting be reported again once this download ends and the bus is idle.
  waiting_ = false;
}

void Station::serve(const std::vector<StationDevice>& devices) {
  // A device done or failed is served again only after it has been unplugged.
  for (auto it = handled_.begin(); it != handled_.end();) {
    const bool there = std::any_of(devices.begin(), devices.end(), [&](const StationDevice& d) { return d.path == *it; });
    // A device counts as unplugged when its path is absent from one look at the bus.
    it = there ? std::next(it) : handled_.erase(it);
  }
  for (const auto& d : devices) {
    if (handled_.count(d.path) != 0 || processes_->runningOn(d.path)) continue;
    // Without allDevices, at most one download runs. A start that fails leaves nothing running, so
    // the next device is tried.
    if (!settings_.allDevices && processes_->running() > 0) break;
    start(d);
  }
}

void Station::turn(int waitMs) {
  std::vector<DeviceProcesses::Line> lines;
  std::vector<DeviceProcesses::Ended> ended;
  // Lines are taken before ends, so a download's last results are in work.results before finish
  // builds its record.
  processes_->poll(waitMs, wakeFd_, lines, ended);
  for (const auto& line : lines) take(line);
  for (const auto& e : ended) {
    if (e.lingered) {
      if (const auto found = work_.find(e.path); found != work_.end()) {
        // The seconds are rounded up: a lingerMs of 2500 reports 3.
        tell(report::Lingered{found->second.device, (settings_.lingerMs + 999) / 1000});
      }
    }
    finish(e.path, e.status);
  }
  handleStops();
}

void Station::take(const DeviceProcesses::Line& line) {
  const auto found = work_.find(line.path);
  if (found == work_.end()) return;  // no download of ours runs there
  Work& work = found->second;
  // Only error-stream lines that parse as events are dispatched; every other line goes on as
  // Output.
  if (line.error) {
    if (const auto event = parseEventLine(line.text)) {
      tell(report::Event{work.device, *event});
      dispatch(work, *event);
      return;
    }
  }
  tell(report::Output{work.device, line.text, line.error});
}

void Station::dispatch(Work& work, const DeviceEvent& event) {
  const std::string slot = event.text("slot").value_or("");
  if (event.name == "progress") {
    if (const auto position = event.number("position")) tell(report::Progress{work.device, slot, *position});
  } else if (event.name == "message") {
    // A missing level is not an error. The latest error text replaces lastError, which recordOf
    // uses for slots that report no result.
    const bool error = event.text("level") == "error";
    const std::string text = event.text("text").value_or("");
    if (error) work.lastError = text;
    tell(report::Message{work.device, slot, text, error});
  } else if (event.name == "result") {
    SlotRecord result;
    result.slot = slot;
    result.file = event.text("file").value_or("");
    // Missing fields default to failed, -1 bytes and an empty sha256.
    result.sent = event.flag("ok").value_or(false);
    result.bytes = event.number("bytes").value_or(-1);
    result.sha256 = event.text("sha256").value_or("");
    if (!result.sent) result.reason = event.text("reason").value_or("");
    work.results.push_back(result);
    tell(report::SlotResult{work.device, result});
  }
}

// Slots come from settings_.files: a slot is in the record if its file is non-empty, and the first
// result carrying its label wins.
DeviceRecord Station::recordOf(const Work& work, int status) const {
  DeviceRecord record;
  record.time = common::utcNow();
  record.path = work.device.path;
  record.serial = work.device.serial;
  record.release = settings_.release;
  // Each slot as its download said it ended; a slot it said nothing of was not sent.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const std::string& file = settings_.files[static_cast<std::size_t>(slot)];
    if (file.empty()) continue;
    const std::string label = slotLabel(slot);
    const auto said = std::find_if(work.results.begin(), work.results.end(),
                                   [&](const SlotRecord& r) { return r.slot == label; });
    if (said != work.results.end()) {
      record.slots.push_back(*said);
      continue;
    }
    SlotRecord missing;
    missing.slot = label;
    missing.file = file;
    // For example: "F/W: fw.hdr not sent, its download ended without a result".
    missing.reason = label + ": " + file + " not sent, " +
                     (work.lastError.empty() ? "its download ended without a result" : work.lastError);
    record.slots.push_back(missing);
  }
  // ok needs exit status 0, at least one slot and every slot sent; status 0 with one unreported
  // slot is a failure.
  record.ok = status == 0 && !record.slots.empty() &&
              std::all_of(record.slots.begin(), record.slots.end(), [](const SlotRecord& s) { return s.sent; });
  return record;
}

void Station::finish(const std::string& path, int status) {
  const auto found = work_.find(path);
  if (found == work_.end()) return;
  // The work is erased before logging, so any later line from this path is dropped by take.
  const Work work = std::move(found->second);
  work_.erase(found);
  const DeviceRecord record = recordOf(work, status);
  // Logged before it is announced: a device reported done is in the log.
  if (log_.isOpen()) {
    std::string error;
    if (!log_.append(recordLine(record), error)) {
      tally_.logFailed = true;
      // noMore_ stops serve from starting anything; run then only waits for the downloads still
      // running.
      noMore_ = true;
      tell(report::LogFailed{work.device, error});
    }
  }
  if (record.ok) {
    ++tally_.done;
  } else {
    ++tally_.failed;
    tally_.failedPaths.push_back(path);
  }
  handled_.insert(path);
  // next holds only in a station loop that is neither stopped nor cut off by a log failure.
  tell(report::Ended{work.device, record, settings_.loop && !stopped() && !noMore_});
}

bool Station::run() {
  if (!settings_.logPath.empty()) {
    std::string error;
    // The log is checked before processes_ exists, so a refused log starts nothing.
    if (!log_.open(settings_.logPath, common::LineFile::Start::Append, error)) {
      tell(report::LogRefused{error});
      return false;
    }
  }
  processes_ = std::make_unique<DeviceProcesses>(settings_.program, settings_.arguments, settings_.lingerMs);
  // A stop that came before run leaves devices empty in all-at-once mode, and Finished reports an
  // empty tally.
  handleStops();
  if (!settings_.loop) {
    std::vector<StationDevice> devices;
    if (!stopped()) {
      if (!present(devices)) return false;
      if (devices.empty()) {
        tell(report::NoDevice{});
        return false;
      }
    }
    for (const auto& d : devices) start(d);
    while (processes_->running() > 0) turn(settings_.pollMs);
  } else {
    // Ends only when stopped or cut off by a log failure and no process runs; until then the bus
    // is read on each turn.
    while (!((stopped() || noMore_) && processes_->running() == 0)) {
      if (!stopped() && !noMore_) {
        std::vector<StationDevice> devices;
        present(devices);
        serve(devices);
        if (processes_->running() == 0 && !waiting_ && !noMore_) {
          tell(report::Waiting{});
          waiting_ = true;
        }
      }
      turn(settings_.pollMs);
    }
  }
  tell(report::Finished{tally_});
  return tally_.failed == 0 && !tally_.logFailed;
}

}  // namespace vantor::download::station
