// `vantor station`: its arguments read into the production station's settings, by the command
// line (which answers a usage error without loading Qt, and checks a bundle on the terminal) and
// by vantor-gui, which then opens the station panel with them.
#pragma once

#include <string>

#include "download/station/station.h"
#include "release/release_slots.h"

namespace vantor::release {

struct StationCommandLine {
  DownloadSlots slots;
  std::string logPath;
  bool quiet = false;  // --quiet: no bar while a bundle is checked
  std::string error;   // a usage error when not empty
};

// argv[0] is the command's name; the rest are [--fw F] [--db F] [--voice F] [--font F] or
// --bundle FILE [--bundle-verified TEXT], and [--log FILE] (release/station_options.h). A
// bundle is not opened yet.
StationCommandLine parseStationCommandLine(int argc, char** argv);

// The station's settings for those slots (a bundle's once it is open) and log: every device as
// it is plugged in, all at once, by `program`.
download::station::StationSettings stationSettings(const StationCommandLine& line, std::string program);

}  // namespace vantor::release
