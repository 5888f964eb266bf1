// Runs another program of ours that lives in the same folder as this one.
#pragma once

#include "platform/program_folder.h"

namespace vantor::cli {

using platform::siblingProgramPath;

// Replaces this process with the sibling program, passing argv on (argv[0] is set to its path).
// Returns only when it could not be started.
void execSiblingProgram(const char* name, char** argv);

}  // namespace vantor::cli
