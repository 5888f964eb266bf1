// The bash completion of vantor, made from its --help texts as the manual pages are: the commands
// the overview lists, and for each command the options of its help, the values an option takes
// when its help names them ("--port usb|uart"), file names for values and arguments that are
// files, and the words a command's forms begin with ("codec encode", "codec decode").
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vantor::packaging {

struct CompletionOption {
  std::string word;   // as typed: "--address", "--progress=json", "--wait"
  std::string value;  // the value's name after a space ("TEXT", "usb|uart"); empty: none
};

struct CommandCompletion {
  std::string name;
  std::vector<CompletionOption> options;
  std::vector<std::string> leadingWords;  // the words its forms begin with ("encode", "decode")
  bool takesCommand = false;              // its argument is a command's name (help)
};

// What a command's --help says of its options and forms; `name` is the command's name.
CommandCompletion completionOf(const std::string& name, const std::string& help);

// The script: a function _vantor, registered with `complete -F _vantor vantor`, and the
// _vantor_files it calls for file names. `global` are the options of vantor itself (before any
// command).
std::string bashCompletion(const std::string& program, const std::vector<CompletionOption>& global,
                           const std::vector<CommandCompletion>& commands);

}  // namespace vantor::packaging
