// The options of `vantor station`: vantor's table of commands shows them in the station's help,
// and both vantor and vantor-gui (which opens the station panel) read its command line by them.
#pragma once

#include "release/slot_options.h"

namespace vantor::release {

inline constexpr auto kStationOptions = slotOptionsThen(
    kSlotHelp,
    {
        {"--bundle", "FILE",
         "every slot from a release bundle, in place of the four options above: it\nis checked whole before the "
         "panel opens (a bad one is refused with the\nreason), and the panel shows the release's label"},
        // What vantor station's check of the bundle found, handed to the panel's program.
        {"--bundle-verified", "CHECK", "", false, true},
        {"--log", "FILE",
         "append one JSON line per device to FILE, as vantor download --log does\n(the panel can choose it too)"},
        {"--trusted-key", "FILE",
         "with --bundle: a minisign public key trusted to sign releases, beside\nthose of the trusted keys folder "
         "(any number of times); the panel shows\nthe bundle's signer"},
        {"--require-signature", nullptr,
         "with --bundle: refuse the bundle unless it is signed by a trusted key\n(also the setting require-signature)"},
    });

}  // namespace vantor::release
