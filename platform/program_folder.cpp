#include "platform/program_folder.h"

#include <unistd.h>

#include <climits>

namespace vantor::platform {

std::string programFolder() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  self[n] = '\0';
  const std::string path = self;
  return path.substr(0, path.rfind('/'));
}

std::string siblingProgramPath(const char* name) { return programFolder() + "/" + name; }

}  // namespace vantor::platform
