// One-line names (a bundle's label, batch and operator names) hold no control character, no
// invisible bidirectional formatting character and nothing that is not UTF-8; the problem names
// the character and where it is.
#include "common/shown_text.h"

#include <gtest/gtest.h>

namespace vantor::common {
namespace {

using Kind = HiddenCharacter::Kind;

TEST(ShownText, RefusesControlAndBidirectionalFormattingCharactersAndBytesThatAreNotUtf8) {
  const struct {
    const char* text;
    bool refused;
    Kind kind;
    std::size_t offset;
    std::uint32_t value;
  } cases[] = {
      {"Release 4.2 EU", false, {}, 0, 0},
      {"Version \xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x9a\x80", false, {}, 0, 0},  // é, an em dash, an emoji
      {"Arabic \xd8\xa7\xd9\x84", false, {}, 0, 0},                                 // right-to-left letters are text
      {"edge \xe2\x80\xa9 \xe2\x80\xaf \xe2\x81\xa5 \xe2\x81\xaa", false, {}, 0, 0},  // U+2029, U+202F, U+2065, U+206A
      {"4.2\nEU", true, Kind::Control, 3, 0x0A},
      {"\t4.2", true, Kind::Control, 0, 0x09},
      {"4.2\x7f", true, Kind::Control, 3, 0x7F},
      {"4.2 \xc2\x9b" "2J", true, Kind::Control, 4, 0x9B},  // C1 CSI
      {"4.2 \xc2\x80", true, Kind::Control, 4, 0x80},
      {"Release \xe2\x80\xae" "4.2 UE", true, Kind::Formatting, 8, 0x202E},
      {"a\xe2\x80\xaa", true, Kind::Formatting, 1, 0x202A},
      {"a\xe2\x81\xa6", true, Kind::Formatting, 1, 0x2066},
      {"a\xe2\x81\xa9", true, Kind::Formatting, 1, 0x2069},
      {"a\xe2\x80\x8e", true, Kind::Formatting, 1, 0x200E},
      {"a\xe2\x80\x8f", true, Kind::Formatting, 1, 0x200F},
      {"a\xd8\x9c", true, Kind::Formatting, 1, 0x061C},
      {"4.2 \x9b" "2J", true, Kind::NotUtf8, 4, 0x9B},  // a lone C1 byte, CSI on an 8-bit terminal
      {"a\xc0\xae", true, Kind::NotUtf8, 1, 0xC0},      // an overlong '.'
      {"a\xe2\x80", true, Kind::NotUtf8, 1, 0xE2},      // cut short
      {"a\xed\xa0\x80", true, Kind::NotUtf8, 1, 0xED},  // a surrogate
      {"a\xf4\x90\x80\x80", true, Kind::NotUtf8, 1, 0xF4},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto hidden = firstHiddenCharacter(c.text);
    ASSERT_EQ(hidden.has_value(), c.refused);
    EXPECT_EQ(shownTextProblem(c.text, "the name").empty(), !c.refused);
    if (!c.refused) continue;
    EXPECT_EQ(hidden->kind, c.kind);
    EXPECT_EQ(hidden->offset, c.offset);
    EXPECT_EQ(hidden->value, c.value);
  }
  // A NUL inside the text is found too, not taken for its end.
  EXPECT_EQ(firstHiddenCharacter(std::string_view("ab\0c", 4))->offset, 2u);
}

TEST(ShownText, TheProblemNamesTheTextTheCharacterAndWhereItIs) {
  EXPECT_EQ(shownTextProblem("Release \xe2\x80\xae" "4.2", "the label"),
            "the label holds the invisible formatting character U+202E at byte 8, which shows the text in another "
            "order than it is stored");
  EXPECT_EQ(shownTextProblem("4.2\nEU", "the operator name"),
            "the operator name is not one line of text: it holds the control character U+000A at byte 3");
  EXPECT_EQ(shownTextProblem("a\x9b", "the batch name"), "the batch name is not UTF-8 text: byte 1 is 0x9b");
}

}  // namespace
}  // namespace vantor::common
