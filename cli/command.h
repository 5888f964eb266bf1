// The command line: one table of commands, each with its usage, help text and entry point.
#pragma once

#include <span>
#include <string>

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

class JsonProgress;
// A usage error of the command `name`: "vantor NAME: PROBLEM" as a JSON message when `json` is
// given, else on standard error followed by the command's help (unless `withHelp` is false).
// Returns the usage status.
int usageError(const char* name, const std::string& problem, JsonProgress* json, bool withHelp = true);

}  // namespace vantor::cli
