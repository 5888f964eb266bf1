// The simulator backend: opens are connections to the sockets of a running q8nv-sim.
#pragma once

#include <string>

#include "download/rz8usb/config.h"

namespace rz8usb {

// Connects to <folder>/<endpoint> of the simulator the configuration chooses (device_list.h)
// and waits for its acceptance; the connected socket (with time-outs set) or -1.
int simOpen(const Config& config, const char* endpoint);

// Whether the simulator in `folder` is present (its "dev" accepts an open).
bool simPresent(const Config& config, const std::string& folder);

}  // namespace rz8usb
