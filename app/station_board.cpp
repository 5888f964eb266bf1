/*
 * Turns the station's reports into per-device tiles, kept in first-seen order and keyed by bus
 * path, plus the done and failed counters of a run. attached reconciles the tiles with the devices
 * now on the bus. started, progress, slotResult and ended each find or make a tile through
 * tileFor, and progress and slotResult ignore a tile that is not downloading. ended counts the
 * device, and devicesPerHour divides that count by the time from begin to end, or to now while no
 * end is recorded.
 */
#include "app/station_board.h"

#include <algorithm>

#include "download/slot_report.h"

namespace vantor::app {

using download::station::DeviceRecord;
using download::station::SlotRecord;
using download::station::StationDevice;

const char* stateWord(TileState state) {
  switch (state) {
    case TileState::Waiting: return "Waiting";
    case TileState::Downloading: return "Downloading";
    case TileState::Done: return "Done";
    case TileState::Failed: return "Failed";
  }
  // Reached only for a value outside the four named states.
  return "";
}

StationBoard::StationBoard(std::array<std::string, download::kSlotCount> files) {
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    // Only slots with a file get a label, so a tile's bar spans just those slots.
    if (!files[static_cast<std::size_t>(slot)].empty()) slots_.emplace_back(download::slotLabel(slot));
  }
}

void StationBoard::begin(Clock::time_point now) {
  tiles_.clear();
  done_ = failed_ = 0;
  began_ = now;
  ended_.reset();
}

void StationBoard::end(Clock::time_point now) {
  // Only the first end is recorded, so the rate stays fixed from then on.
  if (!ended_) ended_ = now;
}

const DeviceTile* StationBoard::tile(const std::string& path) const {
  const auto it = std::find_if(tiles_.begin(), tiles_.end(), [&](const DeviceTile& t) { return t.path == path; });
  return it == tiles_.end() ? nullptr : &*it;
}

DeviceTile& StationBoard::tileFor(const StationDevice& device) {
  // tile() returns an element of tiles_, which this non-const method may change.
  if (const DeviceTile* found = tile(device.path)) return const_cast<DeviceTile&>(*found);
  DeviceTile fresh;
  fresh.path = device.path;
  fresh.serial = device.serial;
  tiles_.push_back(std::move(fresh));
  return tiles_.back();
}

void StationBoard::attached(const std::vector<StationDevice>& devices) {
  auto onBus = [&](const std::string& path) {
    return std::any_of(devices.begin(), devices.end(), [&](const StationDevice& d) { return d.path == path; });
  };
  // Gone: a waiting tile goes with its device, any other keeps its result.
  tiles_.erase(std::remove_if(tiles_.begin(), tiles_.end(),
                              [&](const DeviceTile& t) { return t.state == TileState::Waiting && !onBus(t.path); }),
               tiles_.end());
  for (DeviceTile& t : tiles_) {
    if (!onBus(t.path)) t.attached = false;
  }
  for (const StationDevice& d : devices) {
    const DeviceTile* known = tile(d.path);
    // A tile whose device is still attached keeps its state; an unplugged or unknown path gets a
    // blank tile.
    if (known != nullptr && known->attached) continue;
    DeviceTile& t = tileFor(d);
    // Plugged in where a device had gone: another device, a fresh tile.
    t = DeviceTile{};
    t.path = d.path;
    t.serial = d.serial;
  }
}

const DeviceTile* StationBoard::started(const StationDevice& device) {
  DeviceTile& t = tileFor(device);
  t.serial = device.serial;
  t.state = TileState::Downloading;
  t.attached = true;
  t.slot = slots_.empty() ? std::string() : slots_.front();
  t.percent = 0;
  t.holds.clear();
  t.reason.clear();
  return &t;
}

const DeviceTile* StationBoard::progress(const StationDevice& device, const std::string& slot, long long position) {
  DeviceTile& t = tileFor(device);
  if (t.state != TileState::Downloading) return nullptr;
  const auto at = std::find(slots_.begin(), slots_.end(), slot);
  if (at == slots_.end()) return nullptr;
  // A small payload's bar can run past 100: the slot is then simply complete.
  const long long within = std::clamp(position, 0LL, 100LL);
  const long long index = at - slots_.begin();
  t.slot = slot;
  // Worked: with three slots in use, the second at position 50 gives (1*100 + 50) / 3 = 50
  // percent, and the third at 100 gives (200 + 100) / 3 = 100.
  t.percent = static_cast<int>((index * 100 + within) / static_cast<long long>(slots_.size()));
  return &t;
}

const DeviceTile* StationBoard::slotResult(const StationDevice& device, const SlotRecord& result) {
  DeviceTile& t = tileFor(device);
  if (t.state != TileState::Downloading) return nullptr;
  t.holds.push_back(download::station::slotHolding(result));
  return &t;
}

const DeviceTile* StationBoard::ended(const StationDevice& device, const DeviceRecord& record) {
  DeviceTile& t = tileFor(device);
  t.state = record.ok ? TileState::Done : TileState::Failed;
  t.slot.clear();
  t.holds.clear();
  t.reason.clear();
  for (const SlotRecord& s : record.slots) {
    t.holds.push_back(download::station::slotHolding(s));
    // The first slot that was not sent supplies the failure's one-line reason.
    if (!s.sent && t.reason.empty()) t.reason = t.holds.back();
  }
  if (record.ok) {
    t.percent = 100;
    ++done_;
  } else {
    if (t.reason.empty()) t.reason = "its download did not end cleanly";
    ++failed_;
  }
  return &t;
}

std::optional<double> StationBoard::devicesPerHour(Clock::time_point now) const {
  const int devices = done_ + failed_;
  const double seconds = std::chrono::duration<double>(ended_.value_or(now) - began_).count();
  // Worked: 6 devices ended over 1800 seconds give 6 * 3600 / 1800 = 12 per hour.
  if (devices == 0 || seconds <= 0) return std::nullopt;
  return devices * 3600.0 / seconds;
}

}  // namespace vantor::app
