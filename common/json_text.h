// JSON text for the lines our programs write (progress events, the station's log): a text as a
// JSON string literal. Valid UTF-8 passes through; any other byte, and every control character,
// is written as \u00XX (the byte read as U+0000..U+00FF).
#pragma once

#include <string>

namespace vantor::common {

// The text as a JSON string literal, quotes included.
std::string jsonString(const std::string& text);

}  // namespace vantor::common
