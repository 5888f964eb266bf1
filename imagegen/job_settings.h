// The typed settings of the image job, read strictly: text that does not parse is refused
// before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantor::imagegen {

// Display speed in milliseconds: optional white space around, decimal digits, at most
// 2147483647.
std::optional<int> parseDisplaySpeed(const std::string& text);

}  // namespace vantor::imagegen
