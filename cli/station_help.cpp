#include "cli/station_help.h"

#include "cli/device_environment.h"
#include "release/station_options.h"

namespace vantor::cli {

// Constant: vantor's table of commands, in another file, copies it as the program starts.
constinit const CommandText kStationCommandText = {
    "station",
    "[--fw F] [--db F] [--voice F] [--font F | --bundle FILE] [--log FILE] [--trusted-key FILE] [--require-signature]",
    "Opens the production station panel: every device is downloaded to as it is plugged in,\n"
    "all at once, each by a download of its own, with a tile per device (bus path, serial, its\n"
    "state and bar, the SHA-256 of each slot it holds or why it failed), the devices done and\n"
    "failed, and the devices per hour. Start and Stop run the station; closing it during\n"
    "downloads asks first, then ends each at a chunk boundary and says what every device holds.\n",
    release::kStationOptions,
    "the panel was closed",
    "the bundle is refused (the reason on standard error), or the panel cannot open",
    kReleaseEnvironment,
    kReleaseFiles,
};

}  // namespace vantor::cli
