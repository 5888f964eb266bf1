// `vantor station`: its arguments read into the production station's settings, by the command
// line (which answers a usage error without loading Qt) and by vantor-gui, which then opens the
// station panel with them.
#pragma once

#include <string>

#include "download/station/station.h"

namespace vantor::cli {

struct StationCommandLine {
  // The release and the log; the program that downloads to each device is the caller's to set.
  download::station::StationSettings settings;
  std::string error;  // a usage error when not empty
};

// argv[0] is the command's name; the rest are [--fw F] [--db F] [--voice F] [--font F]
// [--log FILE].
StationCommandLine parseStationCommandLine(int argc, char** argv);

}  // namespace vantor::cli
