// vantor station: checks the arguments and a bundle (with a bar on a terminal), then opens the
// production station panel in vantor-gui (found as platform/program_folder.h tells) with them; a
// bundle goes on as the check found it, so the panel does not read the archive whole again.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/bundle_progress.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/sibling_program.h"
#include "release/station_command_line.h"

namespace vantor::cli {

int runStationCommand(int argc, char** argv) {
  release::StationCommandLine line = release::parseStationCommandLine(argc, argv);
  if (!line.error.empty()) return usageError("station", line.error, nullptr);
  if (line.slots.fromBundle() && !line.slots.verified) {
    BundleProgress progress;
    if (line.quiet) progress.hide();
    std::string refusal;
    const bool opened = release::openReleaseBundle(line.slots, progress.checking(), refusal);
    progress.end();
    if (!opened) {
      std::fprintf(stderr, "vantor station: the bundle is refused: %s\n", refusal.c_str());
      return kExitFailed;
    }
  }
  // vantor-gui station SLOTS [--log FILE]
  std::vector<std::string> words = {"", "station"};
  const std::vector<std::string> slots = line.slots.arguments();
  words.insert(words.end(), slots.begin(), slots.end());
  if (!line.logPath.empty()) words.insert(words.end(), {"--log", line.logPath});
  std::vector<char*> guiArgv;
  for (std::string& w : words) guiArgv.push_back(w.data());
  guiArgv.push_back(nullptr);
  const common::FileError failed = execSiblingProgram("vantor-gui", guiArgv.data());
  std::fprintf(stderr, "vantor station: cannot start the station panel (%s): %s\n", failed.path.c_str(),
               failed.reason().c_str());
  return kExitFailed;
}

}  // namespace vantor::cli
