// Names that operators read on one line (a release bundle's label, and batch and operator names)
// must show what they hold: no control character that breaks or rewrites the line, and no
// invisible bidirectional formatting character that makes a terminal show the text in another
// order than it is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::common {

// The first character of UTF-8 `text` that a one-line name must not hold.
struct HiddenCharacter {
  enum class Kind {
    Control,     // C0 controls (U+0000-001F), DEL (U+007F), C1 controls (U+0080-009F)
    Formatting,  // U+061C, U+200E, U+200F, U+202A-202E, U+2066-2069
    NotUtf8,     // a byte that does not begin or continue a UTF-8 character
  };
  Kind kind = Kind::Control;
  std::size_t offset = 0;    // its byte offset in the text
  std::uint32_t value = 0;   // the character, or the byte for NotUtf8
};
std::optional<HiddenCharacter> firstHiddenCharacter(std::string_view text);

// Why `text` cannot be taken as a one-line name, beginning with `what` ("the label"):
//   "the label is not one line of text: it holds the control character U+000A at byte 3"
//   "the label holds the invisible formatting character U+202E at byte 4, which shows the text
//    in another order than it is stored"
//   "the label is not UTF-8 text: byte 2 is 0x9b"
// Empty when it has no such character.
std::string shownTextProblem(std::string_view text, std::string_view what);

}  // namespace vantor::common
