/*
 * Builds text for generated C sources: it escapes strings for literals, checks ASCII identifiers,
 * converts line ends to CRLF and composes a warning about names. The warning check runs
 * IsCIdentifier on each name and remembers the first input that used each name.
 */
#include "common/c_text.h"

#include <cstdio>
#include <map>

namespace vantor::common {

std::string EscapeCString(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char octal[5];
      // Three octal digits are always written, 0x0a giving "\012", so a following digit from 0 to
      // 7 cannot extend the escape.
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else if (c == '?' && i > 0 && text[i - 1] == '?') {
      out += "\\?";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool IsCIdentifier(const std::string& text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    // A digit is accepted at any position except the first.
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

std::string TextModeBytes(const std::string& text) {
  std::string bytes;
  // The reserve allows roughly one added '\r' per 16 characters.
  bytes.reserve(text.size() + text.size() / 16 + 1);
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::string cNameWarning(const std::vector<std::pair<std::string, std::string>>& names, bool sameInputClashes,
                         const std::string& inputs) {
  std::string warning;
  std::map<std::string, std::string> firstWith;
  for (const auto& [name, input] : names) {
    if (!IsCIdentifier(name)) {
      warning += "\n\"" + name + "\" (" + input + ") is not a valid C name.";
    } else if (const auto it = firstWith.find(name);
               it != firstWith.end() && (sameInputClashes || it->second != input)) {
      warning += "\n\"" + name + "\" names both " + it->second + " and " + input + ".";
    }
    firstWith.emplace(name, input);
  }
  // An empty warning means the table compiles as it is.
  if (warning.empty()) return warning;
  return "Warning: the C source table will not compile as it is:" + warning + "\nRename " + inputs +
         " (letters, digits and '_', not starting with a digit) to make it compile.";
}

}  // namespace vantor::common
