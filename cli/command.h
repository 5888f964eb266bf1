// The command line: one table of commands, each with its usage, help text and entry point.
#pragma once

#include <span>

namespace vantor::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the job failed; its message went to standard error
inline constexpr int kExitUsage = 2;

struct Command {
  const char* name;
  const char* usage;    // the synopsis line, without the program name
  const char* help;     // what it does and its options, one per line
  int (*run)(int argc, char** argv);  // argv[0] is the command's name
};

std::span<const Command> commands();
const Command* findCommand(const char* name);

// Prints "usage: vantor <usage>" and the help text of a command.
void printCommandHelp(const Command& command, bool toStderr);

}  // namespace vantor::cli
