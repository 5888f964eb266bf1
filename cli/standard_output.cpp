/*
 * Flushes and closes standard output and turns a write failure into a failing exit status with a
 * message.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command.h"

namespace vantor::cli {

int finishStandardOutput(int status, const char* command) {
  const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  // Saved right after the flush, because fclose may change errno.
  const int error = errno;
  if (std::fclose(stdout) != 0 || !written) {
    std::fprintf(stderr, "vantor %s: cannot write standard output: %s\n", command, std::strerror(written ? errno : error));
    // A status that already reports failure is kept; only success is turned into kExitFailed.
    return status == kExitOk ? kExitFailed : status;
  }
  return status;
}

}  // namespace vantor::cli
