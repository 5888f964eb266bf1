// Hexadecimal text as operators type it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::common {

// The value of one hexadecimal digit of either case, or -1.
constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A start address, as the voice and image panels' "Address" and the commands' --address take
// it: optional white space around, an optional "0x" or "0X", one or more hexadecimal digits
// and nothing else, at most 32 bits ("1000" and "0x1000" give 0x1000). Nothing otherwise, so a
// mistyped address ("10O0") is refused rather than read as far as it goes.
std::optional<std::uint32_t> parseHexAddress(std::string_view text);

// Hexadecimal digits read as far as they go, as the Header Generation conversion reads the text
// after an address's "0x": digits of either case up to the first other character, as an
// unsigned 32-bit number in which digits beyond the eighth shift the first ones out.
struct HexDigitsRead {
  std::uint32_t value = 0;
  std::size_t digits = 0;        // how many were read; 0: the text gives no number at all
  std::string_view ignored;      // what follows the digits
};
HexDigitsRead readHexDigits(std::string_view text);

// "0x" and lower-case hexadecimal digits, as messages show an address ("0x1000fe").
std::string hexText(std::uint64_t value);

}  // namespace vantor::common
