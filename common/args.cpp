/*
 * Parses argv once in the constructor into positional words and (name, value) pairs kept in the
 * order given. Later lookups scan those lists linearly. The first failure sets error_ and stops
 * parsing; whatever was read up to that point is kept.
 */
#include "common/args.h"

#include <cstring>

namespace vantor::common {

Args::Args(int argc, char** argv, std::vector<OptionRule> rules) {
  bool onlyPositional = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-", or any word not starting with '-', is positional; after "--", every word is.
    if (onlyPositional || arg.size() < 2 || arg[0] != '-') {
      positional_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyPositional = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // Only long options are split at '='; "-C=x" is looked up whole and, unless a rule has that
    // exact name, is reported as unknown.
    if (arg.rfind("--", 0) == 0) {
      const auto eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    const OptionRule* option = nullptr;
    for (const auto& s : rules) {
      // There is no break, so when two rules share a name, the later one wins.
      if (name == s.name) option = &s;
    }
    if (option == nullptr) {
      error_ = "unknown option " + name;
      return;
    }
    // An option with an optional value never takes the next word: in "--wait 30", the 30 stays
    // positional.
    if (option->optionalValue) {
      if (inlineValue && inlineValue->empty()) emptyAfterEquals_.push_back(name);
      given_.emplace_back(name, inlineValue.value_or(""));
      continue;
    }
    if (!option->takesValue) {
      if (inlineValue) {
        error_ = name + " takes no value";
        return;
      }
      given_.emplace_back(name, "");
      continue;
    }
    if (inlineValue) {
      given_.emplace_back(name, *inlineValue);
    } else if (i + 1 < argc) {
      given_.emplace_back(name, argv[++i]);
    } else {
      error_ = name + " needs a value";
      return;
    }
  }
}

bool Args::has(const std::string& name) const {
  for (const auto& [n, v] : given_) {
    if (n == name) return true;
  }
  return false;
}

std::optional<std::string> Args::value(const std::string& name) const {
  std::optional<std::string> found;
  for (const auto& [n, v] : given_) {
    // Matches keep overwriting found, so the last given value is returned.
    if (n == name) found = v;
  }
  return found;
}

bool Args::emptyAfterEquals(const std::string& name) const {
  for (const auto& n : emptyAfterEquals_) {
    if (n == name) return true;
  }
  return false;
}

std::vector<std::string> Args::values(const std::string& name) const {
  std::vector<std::string> found;
  for (const auto& [n, v] : given_) {
    if (n == name) found.push_back(v);
  }
  return found;
}

std::vector<OptionRule> commonOptionRules() { return {{"--quiet", false}, {"--verbose", false}}; }

std::vector<OptionRule> optionRules(std::span<const CommandOption> options) {
  std::vector<OptionRule> rules = commonOptionRules();
  for (const CommandOption& option : options) {
    // An option with an optional value gets takesValue false, so the optionalValue branch handles
    // it.
    rules.push_back({option.name, option.value != nullptr && !option.optionalValue, option.optionalValue});
  }
  return rules;
}

}  // namespace vantor::common
