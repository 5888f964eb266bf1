// The command line: one table of commands. Each command declares there what it says about
// itself (synopsis, description, options, exit statuses, the environment and files it reads);
// its --help text, its manual page, the bash completion and its option parser are made from
// that declaration.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "cli/args.h"

namespace vantor::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the job failed; its message went to standard error
inline constexpr int kExitUsage = 2;

// One option of a command, the parser's rule and its line in the help (common/args.h).
using common::CommandOption;
using common::commonOptionRules;

struct CommandText {
  const char* name;
  const char* usage;        // the synopsis, without "vantor "
  const char* description;  // what it does, one or more lines, each ending in "\n"
  std::span<const CommandOption> options;
  const char* success;      // what exit status 0 says
  const char* failure;      // what exit status 1 says
  std::span<const char* const> environment;  // the variables it reads (names, see helpText)
  std::span<const char* const> files;        // the files it reads or writes (see helpText)
};

struct Command {
  CommandText text;
  int (*run)(int argc, char** argv);  // argv[0] is the command's name
};

std::span<const Command> commands();
const Command* findCommand(const char* name);

// The options every command takes beside its own.
std::span<const CommandOption> commonOptions();

// The parser's rules for a command: its own options and the common ones.
std::vector<OptionRule> optionRules(const CommandText& command);
// The same for a command of the table, by name.
std::vector<OptionRule> optionRules(const char* name);

// "usage: vantor NAME USAGE", the description, the options with the common ones, and the
// sections of sectionsText().
std::string helpText(const CommandText& command);
// One line "  TERM  what it does" per option, the texts in one column.
std::string optionLines(std::span<const CommandOption> options);
// The sections "Exit status:" (0, 1 and 2), "Environment:" and "Files:" (when it names any).
std::string sectionsText(const CommandText& command);
// The overview `vantor --help` prints.
std::string overviewText();
// "vantor VERSION".
std::string versionText();

// Prints the help text of a command.
void printCommandHelp(const Command& command, bool toStderr);

class JsonProgress;
// A usage error of the command `name`: "vantor NAME: PROBLEM" as a JSON message when `json` is
// given, else on standard error followed by the command's help (unless `withHelp` is false).
// Returns the usage status.
int usageError(const char* name, const std::string& problem, JsonProgress* json, bool withHelp = true);

}  // namespace vantor::cli
