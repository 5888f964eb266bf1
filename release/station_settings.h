// The production station's settings for a release, made in this one place for every way a
// station starts: `vantor download --station` or `--all-devices`, `vantor station` (and the
// panel program it opens), and the main panel's Tools menu.
#pragma once

#include <string>

#include "download/station/station.h"
#include "release/release_slots.h"

namespace vantor::release {

// The station's settings for sending `slots` (a bundle's once it is open), each device by a
// `vantor download` of its own, run as `program`. How devices are served (one at a time or
// all at once, in a loop, the device choice, the log) keeps the settings' defaults, for the
// caller to set.
download::station::StationSettings stationSettings(const DownloadSlots& slots, std::string program);

}  // namespace vantor::release
