// The --help texts of our programs, as the build reads them to make the manual pages and the
// bash completion.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vantor::packaging {

// The standard output of `command` (the program first), which must end with status 0;
// throws std::runtime_error otherwise.
std::string helpOf(const std::vector<std::string>& command);

// The commands of an overview: its "  NAME COMMAND ..." lines, as (line text, command).
std::vector<std::pair<std::string, std::string>> commandLines(const std::string& help, const std::string& name);

}  // namespace vantor::packaging
