// "q8nv-sim ctl": sends one control line to a running simulator and prints its reply.
#pragma once

#include <string>

namespace vantor::sim {

// Returns 0 when the reply begins with "ok", 1 otherwise (reply or problem on stdout/stderr).
int runControlClient(const std::string& dir, const std::string& line);

}  // namespace vantor::sim
