/*
 * Reads a download process's JSON event line into a name and its remaining fields, then gives
 * typed access to those fields. Each accessor answers nullopt rather than throwing on a missing or
 * mistyped field.
 */
#include "download/station/device_event.h"

#include <limits>

namespace vantor::download::station {

std::optional<std::string> DeviceEvent::text(const std::string& field) const {
  const auto f = fields.find(field);
  if (f == fields.end() || !f->is_string()) return std::nullopt;
  return f->get<std::string>();
}

std::optional<long long> DeviceEvent::number(const std::string& field) const {
  const auto f = fields.find(field);
  if (f == fields.end()) return std::nullopt;
  if (f->is_number_unsigned()) {
    const auto value = f->get<unsigned long long>();
    // An unsigned value above the largest long long, such as 2^63, cannot be returned, so it is
    // refused rather than wrapped.
    if (value > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    return static_cast<long long>(value);
  }
  if (f->is_number_integer()) return f->get<long long>();
  return std::nullopt;
}

std::optional<bool> DeviceEvent::flag(const std::string& field) const {
  const auto f = fields.find(field);
  if (f == fields.end() || !f->is_boolean()) return std::nullopt;
  return f->get<bool>();
}

std::optional<DeviceEvent> parseEventLine(const std::string& line) {
  // Parsed without exceptions, so malformed text yields a discarded value that is not an object.
  common::JsonObject object = common::JsonObject::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) return std::nullopt;  // not JSON (discarded), or no object
  const auto name = object.find("event");
  if (name == object.end() || !name->is_string()) return std::nullopt;
  DeviceEvent event;
  event.name = name->get<std::string>();
  // Removing both keys leaves only the event's own fields, still in their order.
  object.erase("event");
  object.erase("command");
  event.fields = std::move(object);
  return event;
}

}  // namespace vantor::download::station
