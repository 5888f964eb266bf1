// The simulator backend: opens are connections to the sockets of a running q8nv-sim.
#pragma once

#include "download/rz8usb/config.h"

namespace rz8usb {

// Connects to <simDir>/<endpoint> and waits for the simulator's acceptance; the connected
// socket (with time-outs set) or -1.
int simOpen(const Config& config, const char* endpoint);

}  // namespace rz8usb
