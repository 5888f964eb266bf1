// Opens the main panel by running vantor-gui from the folder of this program.
#include <cstdio>

#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/sibling_program.h"

namespace vantor::cli {

int runPanel(int, char** argv) {
  execSiblingProgram("vantor-gui", argv);
  std::fprintf(stderr, "vantor: cannot start the main panel (%s)\n",
               siblingProgramPath("vantor-gui").c_str());
  return kExitFailed;
}

}  // namespace vantor::cli
