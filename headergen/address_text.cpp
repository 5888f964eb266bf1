#include "headergen/address_text.h"

namespace vantor::headergen {

bool hasHexPrefix(std::string_view text) { return text.substr(0, 2) == "0x"; }

std::uint32_t addressValue(std::string_view text) {
  std::uint32_t value = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) break;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace vantor::headergen
