/*
 * Parses and formats hexadecimal text. parseHexAddress trims blanks and drops an optional 0x or 0X
 * prefix; it rejects any character that is not a hex digit, and any value above 32 bits.
 * readHexDigits reads only the leading digits and keeps the rest.
 */
#include "common/hex_text.h"

#include <cstdio>

namespace vantor::common {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<std::uint32_t> parseHexAddress(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // The test size > 2 keeps a bare "0x", which then fails on the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = hexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
    // The check after each digit works on a 64-bit value, so "100000000" is rejected before it can
    // wrap; leading zeros, as in "000000001", still pass.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

HexDigitsRead readHexDigits(std::string_view text) {
  HexDigitsRead read;
  for (const char c : text) {
    const int digit = hexDigit(c);
    if (digit < 0) break;
    read.value = read.value << 4 | static_cast<std::uint32_t>(digit);
    ++read.digits;
  }
  // Example: "1Fz" gives value 0x1F, 2 digits, and "z" as ignored.
  read.ignored = text.substr(read.digits);
  return read;
}

std::string hexText(std::uint64_t value) {
  char text[32];
  // The output is lowercase without padding: 255 becomes "0xff".
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace vantor::common
