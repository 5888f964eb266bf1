#include "platform/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace vantor::platform {
namespace {

// The installed layout relative to the prefix, from the build's install rules.
constexpr const char* kProgramsDir = VANTOR_INSTALL_BINDIR;
constexpr const char* kPrivateDir = VANTOR_INSTALL_LIBDIR;

bool isProgram(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// True, with `prefix` set, when `folder` is `prefix/dir`.
bool prefixOf(const std::string& folder, const std::string& dir, std::string& prefix) {
  const std::string tail = "/" + dir;
  if (folder.size() < tail.size() || folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0) return false;
  prefix = folder.substr(0, folder.size() - tail.size());
  return true;
}

}  // namespace

std::string programFolder() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  self[n] = '\0';
  const std::string path = self;
  return path.substr(0, path.rfind('/'));
}

std::string findOurProgram(const std::string& folder, const char* name) {
  const std::string beside = folder + "/" + name;
  if (isProgram(beside)) return beside;
  // Installed: the layout's other folder is there beside this one.
  std::string prefix, other;
  if (prefixOf(folder, kProgramsDir, prefix)) other = prefix + "/" + kPrivateDir;
  else if (prefixOf(folder, kPrivateDir, prefix)) other = prefix + "/" + kProgramsDir;
  struct stat st {};
  if (!other.empty() && ::stat(other.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return other + "/" + name;
  return beside;
}

std::string siblingProgramPath(const char* name) { return findOurProgram(programFolder(), name); }

}  // namespace vantor::platform
