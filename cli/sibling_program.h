// Runs another program of ours: beside this one in a build, in its installed place otherwise
// (platform/program_folder.h).
#pragma once

#include "common/file_error.h"
#include "platform/program_folder.h"

namespace vantor::cli {

using platform::siblingProgramPath;

// Replaces this process with the sibling program, passing argv on (argv[0] is set to its path).
// Returns only when it could not be started: the program's path and the system's reason.
common::FileError execSiblingProgram(const char* name, char** argv);

}  // namespace vantor::cli
