/*
 * Parses the typed display speed strictly: surrounding white space is cut, then every remaining
 * character must be a decimal digit and the value must stay within int.
 */
#include "imagegen/job_settings.h"

#include <cctype>
#include <limits>

namespace vantor::imagegen {
namespace {

std::string trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::optional<std::uint64_t> digitsValue(const std::string& digits, unsigned base, std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char ch : digits) {
    const auto c = static_cast<unsigned char>(ch);
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(c)) {
      digit = static_cast<unsigned>(std::tolower(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    // Checking after each digit keeps the value at most limit before the next multiply, so it
    // cannot overflow 64 bits; with limit 2147483647, the text 2147483648 is refused at its last
    // digit.
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<int> parseDisplaySpeed(const std::string& text) {
  const auto value = digitsValue(trimmed(text), 10, std::numeric_limits<int>::max());
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace vantor::imagegen
