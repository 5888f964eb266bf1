// One event of a device's download, read from the line its `vantor download --progress=json`
// wrote: a JSON object with "command" and "event" and further fields (the format is in
// cli/progress_json.h). The fields keep their order, so an event can be passed on whole, and are
// read typed where the station needs them (a slot's result, a progress position).
#pragma once

#include <optional>
#include <string>

#include "common/json_text.h"

namespace vantor::download::station {

struct DeviceEvent {
  std::string name;           // "progress", "message", "result", ...
  common::JsonObject fields;  // in their order, without "command" and "event"

  // A string field; nullopt when it is missing or not a string.
  std::optional<std::string> text(const std::string& field) const;
  // A whole number field; nullopt when it is missing or not one.
  std::optional<long long> number(const std::string& field) const;
  // A true/false field; nullopt when it is missing or not one.
  std::optional<bool> flag(const std::string& field) const;
};

// The event a line holds; nullopt when the line is not one JSON object with a string "event".
std::optional<DeviceEvent> parseEventLine(const std::string& line);

}  // namespace vantor::download::station
