// What `vantor station` says about itself: vantor's table of commands holds it, and vantor-gui,
// which opens the station panel, reads its options by it too.
#pragma once

#include "cli/command.h"

namespace vantor::cli {

extern const CommandText kStationCommandText;

}  // namespace vantor::cli
