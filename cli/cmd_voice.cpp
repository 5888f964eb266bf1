#include <cstdio>

#include "cli/command.h"
#include "cli/commands_list.h"

namespace vantor::cli {

int runVoice(int, char**) {
  std::fprintf(stderr, "vantor voice: not available in this build yet\n");
  return kExitFailed;
}

}  // namespace vantor::cli
