#include "headergen/address_text.h"

#include <algorithm>

namespace vantor::headergen {
namespace {

std::string_view digitsOf(std::string_view text) { return text.substr(std::min<std::size_t>(2, text.size())); }

}  // namespace

bool hasHexPrefix(std::string_view text) { return text.substr(0, 2) == "0x"; }

std::uint32_t addressValue(std::string_view text) { return common::readHexDigits(digitsOf(text)).value; }

std::string addressProblem(std::string_view text) {
  if (common::readHexDigits(digitsOf(text)).digits > 0) return {};
  return "the address \"" + std::string(text) + "\" has no hexadecimal digit after \"0x\"";
}

std::string addressWarning(std::string_view text) {
  return common::hexReadingWarning(text, common::readHexDigits(digitsOf(text)));
}

}  // namespace vantor::headergen
