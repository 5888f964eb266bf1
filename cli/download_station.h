// `vantor download --all-devices` and `vantor download --station`: the production station
// (download/station/station.h) on a terminal. As text: its notices and each device's lines led
// by "[PATH] ". With --progress=json: one JSON object per line on standard error, each device's
// events passed on as events of their own that carry the device ("device": its bus path,
// "serial"), the station's own as "started", "ended" and "summary" events and messages.
// Ctrl-C or SIGTERM stops it: every download ends at a chunk boundary, and the station ends only
// once each has ended and is logged; a second or third signal does not cut that short.
#pragma once

#include "cli/progress_json.h"
#include "common/stop_signals.h"
#include "download/station/station.h"

namespace vantor::cli {

// `signals` must have been made with StopSignals::Repeat::Tell. The exit status.
// `bus`: where the devices are found.
int runStation(const download::station::StationSettings& settings, JsonProgress* json, common::StopSignals& signals,
               const download::station::DeviceBus& bus = download::station::attachedDevices);

}  // namespace vantor::cli
