#include "cli/station_help.h"

#include "cli/device_environment.h"

namespace vantor::cli {
namespace {

const CommandOption kStationOptions[] = {
    {"--fw", "F", "the F/W slot"},
    {"--db", "F", "the GPS DB slot"},
    {"--voice", "F", "the Voice slot"},
    {"--font", "F", "the Font slot"},
    {"--bundle", "FILE",
     "every slot from a release bundle, in place of the four options above: it\nis checked whole before the "
     "panel opens (a bad one is refused with the\nreason), and the panel shows the release's label"},
    // What vantor station's check of the bundle found, handed to the panel's program.
    {"--bundle-verified", "CHECK", "", false, true},
    {"--log", "FILE", "append one JSON line per device to FILE, as vantor download --log does\n(the panel can choose it too)"},
    {"--trusted-key", "FILE",
     "with --bundle: a minisign public key trusted to sign releases, beside\nthose of the trusted keys folder "
     "(any number of times); the panel shows\nthe bundle's signer"},
    {"--require-signature", nullptr,
     "with --bundle: refuse the bundle unless it is signed by a trusted key\n(also the setting require-signature)"},
};

}  // namespace

const CommandText kStationCommandText = {
    "station",
    "[--fw F] [--db F] [--voice F] [--font F | --bundle FILE] [--log FILE] [--trusted-key FILE] [--require-signature]",
    "Opens the production station panel: every device is downloaded to as it is plugged in,\n"
    "all at once, each by a download of its own, with a tile per device (bus path, serial, its\n"
    "state and bar, the SHA-256 of each slot it holds or why it failed), the devices done and\n"
    "failed, and the devices per hour. Start and Stop run the station; closing it during\n"
    "downloads asks first, then ends each at a chunk boundary and says what every device holds.\n",
    kStationOptions,
    "the panel was closed",
    "the bundle is refused (the reason on standard error), or the panel cannot open",
    kReleaseEnvironment,
    kReleaseFiles,
};

}  // namespace vantor::cli
