/*
 * Finds the first character in a text that would not show as plain single-line text: bytes that
 * are not UTF-8, control characters, or the characters isFormatting lists. The text is decoded one
 * character at a time and scanning stops at the first such character, so only the earliest one is
 * reported, with its byte offset. shownTextProblem turns that finding into a message naming
 * `what`.
 */
#include "common/shown_text.h"

#include <cstdio>

namespace vantor::common {
namespace {

bool isFormatting(std::uint32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Tab, newline and carriage return count as controls here too, as do DEL and 0x80 to 0x9F.
bool isControl(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The character at `at` and its length in bytes; 0 when the bytes there are not UTF-8 (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t decode(std::string_view text, std::size_t at, std::uint32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  std::size_t length = 0;
  if (first < 0x80) {
    c = first;
    return 1;
  }
  // Lead bytes 0xC0, 0xC1 and anything above 0xF4 are refused outright.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    c = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    c = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    c = first & 0x07;
  } else {
    return 0;
  }
  // The length is checked against the text before any continuation byte is read.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = c << 6 | (byte(at + i) & 0x3F);
  }
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  // least[] holds the smallest value each length may encode. E0 80 80 decodes to 0, which is below
  // 0x800, so it is refused; ED A0 80 decodes to 0xD800, a surrogate, and is refused too.
  if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

std::string codePoint(std::uint32_t c) {
  char text[16];
  // For example, 0x1B gives "U+001B" and 0x202E gives "U+202E".
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

std::optional<HiddenCharacter> firstHiddenCharacter(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t c = 0;
    const std::size_t length = decode(text, at, c);
    // For bytes that are not UTF-8, the value reported is the raw byte at that offset, not a code
    // point.
    if (length == 0) return HiddenCharacter{HiddenCharacter::Kind::NotUtf8, at, static_cast<unsigned char>(text[at])};
    if (isControl(c)) return HiddenCharacter{HiddenCharacter::Kind::Control, at, c};
    if (isFormatting(c)) return HiddenCharacter{HiddenCharacter::Kind::Formatting, at, c};
    at += length;
  }
  return std::nullopt;
}

std::string shownTextProblem(std::string_view text, std::string_view what) {
  const std::optional<HiddenCharacter> hidden = firstHiddenCharacter(text);
  if (!hidden) return {};
  const std::string name(what);
  const std::string at = " at byte " + std::to_string(hidden->offset);
  switch (hidden->kind) {
    case HiddenCharacter::Kind::Control:
      return name + " is not one line of text: it holds the control character " + codePoint(hidden->value) + at;
    case HiddenCharacter::Kind::Formatting:
      return name + " holds the invisible formatting character " + codePoint(hidden->value) + at +
             ", which shows the text in another order than it is stored";
    case HiddenCharacter::Kind::NotUtf8: {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned>(hidden->value));
      return name + " is not UTF-8 text: byte " + std::to_string(hidden->offset) + " is " + byte;
    }
  }
  return {};
}

}  // namespace vantor::common
