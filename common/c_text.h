// Text for the generated C source tables.
#pragma once

#include <string>

namespace vantor::common {

// Text as the body of a C string literal, so the literal compiles to exactly this text:
// '"' and '\' get a backslash, control characters become octal escapes, and a '?' after a '?'
// becomes "\?" so no trigraph can form. Everything else, ordinary paths included, is unchanged.
std::string EscapeCString(const std::string& text);

// True when the text is a C identifier: a letter or '_', then letters, digits and '_' (ASCII).
bool IsCIdentifier(const std::string& text);

// Text with every "\n" as "\r\n", the way a text-mode file stores it.
std::string TextModeBytes(const std::string& text);

}  // namespace vantor::common
