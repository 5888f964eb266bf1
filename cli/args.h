// A small option reader shared by the commands: "--name value", "--name=value", flags,
// short options given by the command, and positional arguments in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantor::cli {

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

// Where a generated package goes and what flash it is for, as every generator command reads
// them: --port usb|uart and --flash serial|nand (usb and serial when left out).
struct PortAndFlash {
  bool uart = false;
  bool nand = false;
};
// The usage error's text, or empty when both options are absent or valid.
std::string readPortAndFlash(const Args& args, PortAndFlash& out);

// The usage error for a --progress other than "json", or empty.
std::string progressOptionError(const Args& args);

}  // namespace vantor::cli
