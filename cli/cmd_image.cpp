// vantor image: checks the arguments, then runs the job in vantor-image (linked with QtGui,
// which decodes the pictures), found in the folder of this program, with the same arguments.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/progress_json.h"
#include "imagegen/image_command.h"

namespace vantor::cli {

int runImage(int argc, char** argv) {
  const imagegen::ImageCommandLine line = imagegen::parseImageCommandLine(argc, argv);
  if (!line.error.empty() && line.jsonProgress) {
    JsonProgress(stderr, "image").message("vantor image: " + line.error, true);
    return kExitUsage;
  }
  if (!line.error.empty()) {
    std::fprintf(stderr, "vantor image: %s\n", line.error.c_str());
    printCommandHelp(*findCommand("image"), true);
    return kExitUsage;
  }
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = ".";
  if (n > 0) {
    self[n] = '\0';
    dir = self;
    dir = dir.substr(0, dir.rfind('/'));
  }
  const std::string program = dir + "/vantor-image";
  argv[0] = const_cast<char*>(program.c_str());
  ::execv(program.c_str(), argv);
  if (line.jsonProgress) {
    JsonProgress(stderr, "image").message("vantor image: cannot start " + program, true);
    return kExitFailed;
  }
  std::fprintf(stderr, "vantor image: cannot start %s\n", program.c_str());
  return kExitFailed;
}

}  // namespace vantor::cli
