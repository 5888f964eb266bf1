/*
 * Reads and checks the address text the operator typed after its "0x" prefix. The value and each
 * refusal reason come from the same hex-digit reader, so a text that passes the check is read as
 * exactly the digits that were checked.
 */
#include "headergen/address_text.h"

#include <algorithm>

namespace vantor::headergen {
namespace {

// Drops the first two characters without looking at them, so callers check hasHexPrefix first. For
// example, "0x1A" gives "1A", and "0" gives an empty view.
std::string_view digitsOf(std::string_view text) { return text.substr(std::min<std::size_t>(2, text.size())); }

}  // namespace

bool hasHexPrefix(std::string_view text) { return text.substr(0, 2) == "0x"; }

std::uint32_t addressValue(std::string_view text) { return common::readHexDigits(digitsOf(text)).value; }

std::string addressProblem(std::string_view text) {
  const common::HexDigitsRead read = common::readHexDigits(digitsOf(text));
  const std::string named = "the address \"" + std::string(text) + "\"";
  if (read.digits == 0) return named + " has no hexadecimal digit after \"0x\"";
  if (read.digits > 8) return named + " has more than eight hexadecimal digits";
  if (!read.ignored.empty()) return named + " has \"" + std::string(read.ignored) + "\" after its hexadecimal digits";
  return {};
}

std::string noPrefixProblem(std::string_view text) {
  if (text.empty()) return "no address was typed";
  return "the address \"" + std::string(text) + "\" does not begin with \"0x\"";
}

}  // namespace vantor::headergen
