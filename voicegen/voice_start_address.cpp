#include "voicegen/voice_start_address.h"

#include <cctype>

namespace vantor::voicegen {

std::optional<std::uint32_t> ParseVoiceStartAddress(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
    i += 2;
  }
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string voiceAddressMessage(const std::string& text) {
  return "The address \"" + text +
         "\" is not a hexadecimal number of at most 8 digits.\nNothing has been converted.";
}

}  // namespace vantor::voicegen
