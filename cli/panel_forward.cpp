// Opens the main panel by running vantor-gui (beside this program in a build, in lib/vantor/
// once installed).
#include <cstdio>

#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/sibling_program.h"

namespace vantor::cli {

int runPanel(int, char** argv) {
  const common::FileError failed = execSiblingProgram("vantor-gui", argv);
  std::fprintf(stderr, "vantor: cannot start the main panel (%s): %s\n", failed.path.c_str(), failed.reason().c_str());
  return kExitFailed;
}

}  // namespace vantor::cli
