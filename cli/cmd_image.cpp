#include <cstdio>

#include "cli/command.h"
#include "cli/commands_list.h"

namespace vantor::cli {

int runImage(int, char**) {
  std::fprintf(stderr, "vantor image: not available in this build yet\n");
  return kExitFailed;
}

}  // namespace vantor::cli
