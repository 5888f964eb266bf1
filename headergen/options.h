// The five conversion options and what each one means.
//
//   option  input       image conversion  payload from          start address  flash kind
//   -C      Intel HEX   yes               the image at offset A  A              e-flash
//   -I      Intel HEX   yes               the whole image        A (0)          e-flash
//   -N      binary      no                the whole file         A              e-flash
//   -S      binary      no                the whole file         A              Serial or NAND
//   -M      binary      no                the file at offset A   A              e-flash
//
// -C, -I and -M check that A is a multiple of 512 and that the payload ends within the 64 KB
// code area. A is the offset or download address typed by the operator.
#pragma once

#include <optional>
#include <string_view>

namespace vantor::headergen {

enum class Option { C, I, N, S, M };

// "-C", "-I", "-N", "-S" or "-M": the text shown in the report.
std::string_view optionText(Option option);

// The option of a text, compared literally.
std::optional<Option> parseOption(std::string_view text);

// Set for -C and -I, whose input is an Intel HEX file turned into an image first.
bool convertsHex(Option option);

// The address text an option starts with: "0x1000" for -C and -M, "0x0" for the others.
std::string_view defaultAddressText(Option option);

// True for -C, -I and -M: the payload is checked against the code area.
bool checksCodeArea(Option option);

}  // namespace vantor::headergen
