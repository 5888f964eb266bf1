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

// The value of the digits after the "0x" prefix, read up to the first character that is not a
// hexadecimal digit, as an unsigned 32-bit number: digits beyond the eighth shift the first
// ones out, and no digits give 0. The caller checks the prefix first.
std::uint32_t addressValue(std::string_view text);

// Why a text with the prefix is refused: no hexadecimal digit follows it ("0x", "0xZZ"), so it
// would read as 0 and aim the download at another address than meant. Empty when it has one.
std::string addressProblem(std::string_view text);

// What the operator is told about a text with the prefix whose digits are followed by other
// characters ("0x10O0") or that has more than eight of them: the value taken. Empty otherwise.
std::string addressWarning(std::string_view text);

using common::hexDigit;

}  // namespace vantor::headergen
