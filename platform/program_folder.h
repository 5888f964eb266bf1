// Where the running program lives, so it can find its sibling programs (vantor-gui,
// vantor-image, q8nv-sim), which are installed in the same folder.
#pragma once

#include <string>

namespace vantor::platform {

// Folder of the running program ("." when it cannot be told).
std::string programFolder();

// Path of the program `name` in that folder.
std::string siblingProgramPath(const char* name);

}  // namespace vantor::platform
