/*
 * Maps each Option to its report text and back, and answers the per-option questions of the option
 * table: HEX conversion, default address text and the code-area check.
 */
#include "headergen/options.h"

namespace vantor::headergen {

std::string_view optionText(Option option) {
  switch (option) {
    case Option::C: return "-C";
    case Option::I: return "-I";
    case Option::N: return "-N";
    case Option::S: return "-S";
    case Option::M: return "-M";
  }
  // Reached only for a value outside the five enumerators.
  return "";
}

std::optional<Option> parseOption(std::string_view text) {
  for (Option o : {Option::C, Option::I, Option::N, Option::S, Option::M}) {
    // An exact match is required, so "-c" or " -C" gives nullopt.
    if (text == optionText(o)) return o;
  }
  return std::nullopt;
}

bool convertsHex(Option option) { return option == Option::C || option == Option::I; }

std::string_view defaultAddressText(Option option) {
  // -C and -M take an offset inside the code area, so they start at 0x1000; the others start at
  // 0x0.
  return option == Option::C || option == Option::M ? "0x1000" : "0x0";
}

bool checksCodeArea(Option option) {
  return option == Option::C || option == Option::I || option == Option::M;
}

}  // namespace vantor::headergen
