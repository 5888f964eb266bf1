/*
 * Splits a control line into words and matches the first word against four groups. These are say
 * (which keeps the raw rest of the line), verbs with no argument, verbs with one non-negative
 * count, and refuse or allow with a pipe name. Anything else gives nullopt with a message.
 */
#include "sim/control.h"

#include <cstdlib>
#include <sstream>

namespace vantor::sim {
namespace {

bool isPipe(const std::string& name) { return name == "dev" || name == "PIPE00" || name == "PIPE01"; }

bool parseCount(const std::string& text, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be a non-negative decimal, so "12x" and "-1" are refused.
  return *end == '\0' && value >= 0;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      // Only r and n after a backslash are translated; any other escaped character stands for
      // itself, and a trailing lone backslash is kept.
      out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<ControlCommand> parseControl(const std::string& line, std::string& error) {
  std::istringstream in(line);
  std::string word, arg, extra;
  in >> word;
  ControlCommand c;
  if (word == "say") {
    c.verb = ControlCommand::Say;
    const auto start = line.find("say") + 3;
    // The text starts one character after "say", so "say  hi" keeps one leading space.
    c.text = unescape(start < line.size() ? line.substr(start + 1) : std::string());
    return c;
  }
  in >> arg >> extra;
  const bool noArgs = arg.empty();
  static const std::pair<const char*, ControlCommand::Verb> kPlain[] = {
      {"ping", ControlCommand::Ping},     {"present", ControlCommand::Present},
      {"absent", ControlCommand::Absent}, {"unplug", ControlCommand::Unplug},
      {"stall", ControlCommand::Stall},   {"resume", ControlCommand::Resume},
      {"status", ControlCommand::Status}, {"quit", ControlCommand::Quit}};
  for (const auto& [name, verb] : kPlain) {
    if (word == name) {
      // A plain verb given an argument stops the search and falls through to the error, since no
      // other group uses the same word.
      if (!noArgs) break;
      c.verb = verb;
      return c;
    }
  }
  static const std::pair<const char*, ControlCommand::Verb> kCounted[] = {
      {"unplug-after", ControlCommand::UnplugAfter}, {"stall-after", ControlCommand::StallAfter},
      {"fail-write", ControlCommand::FailWrite},     {"slow", ControlCommand::Slow},
      {"rate", ControlCommand::Rate}};
  for (const auto& [name, verb] : kCounted) {
    if (word == name && extra.empty() && parseCount(arg, c.count)) {
      c.verb = verb;
      return c;
    }
  }
  if ((word == "refuse" || word == "allow") && isPipe(arg)) {
    c.verb = word == "refuse" ? ControlCommand::Refuse : ControlCommand::Allow;
    c.pipe = arg;
    if (extra.empty()) return c;
    // A count after the pipe is taken only for refuse; "allow dev 3" or a bad count ends in the
    // error.
    if (c.verb == ControlCommand::Refuse && parseCount(extra, c.count)) return c;
  }
  error = word.empty() ? "empty command" : "unknown or malformed command: " + line;
  return std::nullopt;
}

}  // namespace vantor::sim
