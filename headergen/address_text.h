// The offset or download address as the operator types it: "0x" (lower-case x) followed by
// hexadecimal digits of either case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/hex_text.h"

namespace vantor::headergen {

// True when the text begins with "0x"; "0X" is not accepted.
bool hasHexPrefix(std::string_view text);

// The value of the digits after the "0x" prefix, as an unsigned 32-bit number. The caller checks
// the prefix and addressProblem() first.
std::uint32_t addressValue(std::string_view text);

// Why a text with the prefix is refused, so that a typo never aims the download elsewhere: no
// hexadecimal digit follows it ("0x", "0xZZ"), more than eight do ("0x100000000"), or other
// characters follow them ("0x10O0"). Empty when it is "0x" and one to eight digits.
std::string addressProblem(std::string_view text);

// What is said, after the report's own line, of a text without the prefix: the text refused
// ("the address \"1000\" does not begin with \"0x\"", or that none was typed).
std::string noPrefixProblem(std::string_view text);

using common::hexDigit;

}  // namespace vantor::headergen
