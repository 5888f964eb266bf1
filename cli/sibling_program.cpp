/*
 * Replaces this process with a sibling program through execv, and returns its path and errno only
 * when that fails.
 */
#include "cli/sibling_program.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vantor::cli {

common::FileError execSiblingProgram(const char* name, char** argv) {
  const std::string program = siblingProgramPath(name);
  // This points into `program`, which lives until execv either replaces the process or returns.
  argv[0] = const_cast<char*>(program.c_str());
  ::execv(program.c_str(), argv);
  return common::FileError::ofErrno(program, errno);
}

}  // namespace vantor::cli
