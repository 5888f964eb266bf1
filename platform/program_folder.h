// Where the running program lives, so it can find our other programs: vantor-gui and
// vantor-image (helpers that `vantor` runs) and q8nv-sim. In a build tree they all share one
// folder; installed, the helpers live in the private folder lib/vantor and the programs a user
// runs in bin/.
#pragma once

#include <string>

namespace vantor::platform {

// Folder of the running program ("." when it cannot be told).
std::string programFolder();

// Path of our program `name` for a program running from `folder`: in that folder when it is
// there (a build tree), else, when `folder` is one of the installed layout's two folders and
// the other one is there, in the other one (from bin/ the private folder, from the private
// folder bin/), whether `name` is installed or not, for the message that says it is missing.
std::string findOurProgram(const std::string& folder, const char* name);

// findOurProgram(programFolder(), name).
std::string siblingProgramPath(const char* name);

}  // namespace vantor::platform
