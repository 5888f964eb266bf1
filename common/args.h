// A small option reader shared by the programs' command lines: "--name value", "--name=value",
// flags, short options given by the command, and positional arguments in order; and the
// declaration of a command's options that both its parser and its help are made from.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantor::common {

struct OptionRule {
  const char* name;  // "--address" or "-C"
  bool takesValue;
  bool optionalValue = false;  // given alone ("--wait", value "") or with one ("--wait=30")
};

class Args {
 public:
  // Reads argv[1..argc-1] against the rules; on an unknown option or a missing value,
  // error() is set and the caller answers with a usage error.
  Args(int argc, char** argv, std::vector<OptionRule> rules);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool has(const std::string& name) const;
  std::optional<std::string> value(const std::string& name) const;  // last given value
  std::vector<std::string> values(const std::string& name) const;   // all given values
  const std::vector<std::string>& positional() const { return positional_; }
  // Options in the order given (name, value), for commands where order matters.
  const std::vector<std::pair<std::string, std::string>>& given() const { return given_; }
  // True when an option of optional value was given with "=" and nothing after it ("--wait="),
  // which is not the option given alone.
  bool emptyAfterEquals(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, std::string>> given_;
  std::vector<std::string> positional_;
  std::vector<std::string> emptyAfterEquals_;
  std::string error_;
};

// One option of a command: the parser's rule and its line in the help.
struct CommandOption {
  const char* name;            // "--address", "-C"
  const char* value;           // the value's name in the help ("TEXT"); nullptr: a flag
  const char* help;            // what it does; each "\n" starts a further line
  bool optionalValue = false;  // given alone or as "--name=VALUE" (the value's name then
                               // reads "[=SECONDS]")
  bool hidden = false;         // read, but not shown: our programs give it to each other
};

// The parser's rules of the common options a command reads itself (--quiet, --verbose).
std::vector<OptionRule> commonOptionRules();
// The parser's rules for a command's options and the common ones.
std::vector<OptionRule> optionRules(std::span<const CommandOption> options);

}  // namespace vantor::common
