// Support for running installed programs as a user would: a clean environment whose PATH and
// library path hold no build folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/install/run_program.h"

namespace vantor::test {

// "env -i" with PATH=/usr/bin:/bin, HOME and the given extra assignments, then `command`.
std::string cleanEnvironment(const std::string& home, const std::vector<std::string>& extra = {});

// The RUNPATH of an ELF file as readelf shows it ("" when it has none).
std::string runpathOf(const std::string& elf);

// The NEEDED entries of an ELF file.
std::vector<std::string> neededOf(const std::string& elf);

// The commands a `vantor --help` text lists ("  vantor COMMAND ..." lines; "  vantor" alone
// and "  vantor --simulate" are none).
std::vector<std::string> vantorCommands(const std::string& help);

// A q8nv-sim started from an installed tree, in a clean environment; stopped on destruction.
class InstalledSimulator {
 public:
  InstalledSimulator(const std::string& program, const std::string& dir);
  ~InstalledSimulator();
  InstalledSimulator(const InstalledSimulator&) = delete;
  InstalledSimulator& operator=(const InstalledSimulator&) = delete;
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

}  // namespace vantor::test
