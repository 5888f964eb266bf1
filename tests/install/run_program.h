// Runs a program through the shell for a test and keeps its exit status and both outputs.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace vantor::test {

struct ProgramRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};


// `command` is a shell command line; its outputs go through files in `scratch`.
inline ProgramRun runProgram(const std::string& command, const std::string& scratch) {
  const std::string out = scratch + "/run.out";
  const std::string err = scratch + "/run.err";
  const int raw = std::system(("( " + command + " ) >" + out + " 2>" + err + " </dev/null").c_str());
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readText(out);
  run.err = readText(err);
  return run;
}

}  // namespace vantor::test
