// vantor station: checks the arguments, then opens the production station panel in vantor-gui
// (found as platform/program_folder.h tells) with them.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/sibling_program.h"
#include "cli/station_command_line.h"

namespace vantor::cli {

int runStationCommand(int argc, char** argv) {
  const StationCommandLine line = parseStationCommandLine(argc, argv);
  if (!line.error.empty()) return usageError("station", line.error, nullptr);
  // vantor-gui station ARGUMENTS
  std::vector<char*> guiArgv = {nullptr};
  for (int i = 0; i <= argc; ++i) guiArgv.push_back(argv[i]);  // "station", the arguments, the null
  execSiblingProgram("vantor-gui", guiArgv.data());
  std::fprintf(stderr, "vantor station: cannot start the station panel (%s)\n", siblingProgramPath("vantor-gui").c_str());
  return kExitFailed;
}

}  // namespace vantor::cli
