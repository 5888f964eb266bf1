// Opens the main panel by running vantor-gui from the folder of this program.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/commands_list.h"

namespace vantor::cli {

int runPanel(int argc, char** argv) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = ".";
  if (n > 0) {
    self[n] = '\0';
    dir = self;
    dir = dir.substr(0, dir.rfind('/'));
  }
  const std::string gui = dir + "/vantor-gui";
  argv[0] = const_cast<char*>(gui.c_str());
  ::execv(gui.c_str(), argv);
  (void)argc;
  std::fprintf(stderr, "vantor: cannot start the main panel (%s)\n", gui.c_str());
  return kExitFailed;
}

}  // namespace vantor::cli
