// vantor_completion: writes the bash completion of vantor from its own --help texts, at build
// time (it is not installed).
//
//   vantor_completion --out FILE PROGRAM
//
// The commands are the overview's "  vantor COMMAND ..." lines; vantor's own options are the
// overview's "  vantor --OPTION [VALUE]" lines and its option lines.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "packaging/bash_completion.h"
#include "packaging/help_texts.h"

namespace {

using namespace vantor::packaging;

// vantor's own options: "  vantor --simulate ...", "  vantor --device D ..." and the option
// lines of the overview.
std::vector<CompletionOption> globalOptions(const std::string& name, const std::string& overview) {
  std::vector<CompletionOption> options = completionOf(name, overview).options;
  std::istringstream lines(overview);
  const std::string lead = "  " + name + " --";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(lead, 0) != 0) continue;
    std::istringstream words(line.substr(2 + name.size() + 1));
    CompletionOption option;
    std::string value;
    words >> option.word >> value;
    const bool valueName = !value.empty() && value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    if (valueName) option.value = value;
    options.push_back(option);
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "--out") {
    std::fprintf(stderr, "usage: vantor_completion --out FILE PROGRAM\n");
    return 2;
  }
  const std::string path = argv[2];
  const std::string program = argv[3];
  try {
    const std::string name = program.substr(program.rfind('/') + 1);
    const std::string overview = helpOf({program, "--help"});
    std::vector<CommandCompletion> commands;
    for (const auto& [line, command] : commandLines(overview, name)) {
      commands.push_back(completionOf(command, helpOf({program, command, "--help"})));
    }
    const std::string temporary = path + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << bashCompletion(name, globalOptions(name, overview), commands);
    out.close();
    if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write " + path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantor_completion: %s\n", e.what());
    return 1;
  }
  return 0;
}
