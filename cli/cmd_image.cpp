// vantor image: checks the arguments, then runs the job in vantor-image (linked with QtGui,
// which decodes the pictures), found as platform/program_folder.h tells, with the same arguments.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/progress_json.h"
#include "cli/sibling_program.h"
#include "cli/image_command_line.h"

namespace vantor::cli {

int runImage(int argc, char** argv) {
  const ImageCommandLine line = parseImageCommandLine(argc, argv);
  if (!line.error.empty()) {
    JsonProgress json(stderr, "image");
    return usageError("image", line.error, line.jsonProgress ? &json : nullptr);
  }
  const std::string failed = "vantor image: cannot start " + execSiblingProgram("vantor-image", argv).message();
  if (line.jsonProgress) {
    JsonProgress(stderr, "image").message(failed, true);
    return kExitFailed;
  }
  std::fprintf(stderr, "%s\n", failed.c_str());
  return kExitFailed;
}

}  // namespace vantor::cli
