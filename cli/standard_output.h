// The end of a command's standard output: what a command wrote there must have reached it.
#pragma once

namespace vantor::cli {

// Flushes and closes standard output. A full disk or a closed pipe turns success into a failure,
// with "vantor COMMAND: cannot write standard output: REASON" on standard error. Returns the
// exit status.
int finishStandardOutput(int status, const char* command);

}  // namespace vantor::cli
