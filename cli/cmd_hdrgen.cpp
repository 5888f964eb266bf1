#include <cstdio>

#include "cli/command.h"
#include "cli/commands_list.h"

namespace vantor::cli {

int runHdrgen(int, char**) {
  std::fprintf(stderr, "vantor hdrgen: not available in this build yet\n");
  return kExitFailed;
}

}  // namespace vantor::cli
