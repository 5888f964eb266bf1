// Text for the generated C source tables.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vantor::common {

// Text as the body of a C string literal, so the literal compiles to exactly this text:
// '"' and '\' get a backslash, control characters become octal escapes, and a '?' after a '?'
// becomes "\?" so no trigraph can form. Everything else, ordinary paths included, is unchanged.
std::string EscapeCString(const std::string& text);

// True when the text is a C identifier: a letter or '_', then letters, digits and '_' (ASCII).
bool IsCIdentifier(const std::string& text);

// The warning for the names a generated C source table would not compile with, or empty when
// it compiles. `names` pairs each table name with the input it comes from; a name that is no C
// identifier, or that two inputs share, is named with its inputs. `sameInputClashes`: an input
// given twice clashes with itself as well. `inputs` names the inputs in the advice ("the WAV
// files").
std::string cNameWarning(const std::vector<std::pair<std::string, std::string>>& names, bool sameInputClashes,
                         const std::string& inputs);

// Text with every "\n" as "\r\n", the way a text-mode file stores it.
std::string TextModeBytes(const std::string& text);

}  // namespace vantor::common
