// JSON text for the lines our programs write (progress events, the station's log) and read (a
// device download's events). Objects keep their fields in the order they were set, which is the
// order the lines have always had. A text is written as a JSON string literal: valid UTF-8 passes
// through; any other byte, and every control character, is written as \u00XX (the byte read as
// U+0000..U+00FF).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace vantor::common {

using JsonObject = nlohmann::ordered_json;

// The text as a JSON string literal, quotes included.
std::string jsonString(const std::string& text);

// The value as one line of JSON text, its texts written as jsonString writes them (which the
// library's own dump would refuse for bytes that are no UTF-8).
std::string jsonText(const JsonObject& value);

}  // namespace vantor::common
