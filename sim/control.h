// The simulator's control commands, one text line each (the list is in sim/README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantor::sim {

struct ControlCommand {
  enum Verb {
    Ping, Present, Absent, Unplug, UnplugAfter, Refuse, Allow, Stall, StallAfter, Resume,
    FailWrite, Slow, Rate, Say, Status, Quit
  };
  Verb verb = Ping;
  std::string pipe;         // Refuse, Allow
  long long count = -1;     // Refuse: opens to refuse (-1 = until allow); UnplugAfter,
                            // StallAfter: bytes; FailWrite: the message; Slow: ms; Rate: bytes/s
  std::string text;         // Say, unescaped
};

// Parses a line; on failure returns nullopt and sets `error`.
std::optional<ControlCommand> parseControl(const std::string& line, std::string& error);

}  // namespace vantor::sim
