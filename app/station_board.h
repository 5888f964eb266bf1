// What the station panel shows of the production line, free of Qt: one tile per device the
// station has seen, by bus path, and the counters of this run. The panel hands it the station's
// reports on its own thread and draws what it holds.
//
// A tile is made when its device is attached, waiting; it is downloading once its download has
// started, and done or failed once it has ended, with what the device holds of each slot. A
// device that goes away leaves its tile with its last result (marked unplugged) until another
// device is plugged in at that path, which starts a fresh tile there; a tile still waiting goes
// with its device.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "download/download_panel.h"
#include "download/station/device_record.h"
#include "download/station/station_report.h"

namespace vantor::app {

enum class TileState { Waiting, Downloading, Done, Failed };

// The word every tile shows for its state (colour is never the only sign).
const char* stateWord(TileState state);

struct DeviceTile {
  std::string path;
  std::string serial;
  TileState state = TileState::Waiting;
  bool attached = true;            // still on the bus
  std::string slot;                // downloading: the slot being sent
  int percent = 0;                 // downloading: how far the whole release is, 0..100
  std::vector<std::string> holds;  // what the device holds of each slot (download/station: slotHolding)
  std::string reason;              // failed: why, in one line
};

class StationBoard {
 public:
  using Clock = std::chrono::steady_clock;

  // `files`: the release's file per slot (empty when unused); the bar of a tile runs over the
  // slots in use.
  explicit StationBoard(std::array<std::string, download::kSlotCount> files);

  // A run begins: no tiles, counters at zero, the clock for the rate starts.
  void begin(Clock::time_point now);
  // The run has ended: the rate stays as it was.
  void end(Clock::time_point now);

  // The station's reports. Each returns the tile it changed (nullptr: none); attached() may
  // add and remove tiles.
  void attached(const std::vector<download::station::StationDevice>& devices);
  const DeviceTile* started(const download::station::StationDevice& device);
  const DeviceTile* progress(const download::station::StationDevice& device, const std::string& slot,
                             long long position);
  const DeviceTile* slotResult(const download::station::StationDevice& device,
                               const download::station::SlotRecord& result);
  const DeviceTile* ended(const download::station::StationDevice& device,
                          const download::station::DeviceRecord& record);

  // In the order their devices were first seen.
  const std::vector<DeviceTile>& tiles() const { return tiles_; }
  const DeviceTile* tile(const std::string& path) const;

  int done() const { return done_; }
  int failed() const { return failed_; }
  // Devices ended (done or failed) per hour since the run began; nothing before the first one
  // has ended.
  std::optional<double> devicesPerHour(Clock::time_point now) const;

 private:
  DeviceTile& tileFor(const download::station::StationDevice& device);

  std::vector<std::string> slots_;  // the labels of the slots in use, in slot order
  std::vector<DeviceTile> tiles_;
  int done_ = 0;
  int failed_ = 0;
  Clock::time_point began_{};
  std::optional<Clock::time_point> ended_;
};

}  // namespace vantor::app
