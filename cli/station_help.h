// What `vantor station` says about itself, for vantor's table of commands; its options are the
// ones vantor-gui, which opens the station panel, reads too (release/station_options.h).
#pragma once

#include "cli/command.h"

namespace vantor::cli {

extern const CommandText kStationCommandText;

}  // namespace vantor::cli
