// The start address the voice and image panels and commands take.
#include "common/hex_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantor::common {
namespace {

// Each case pairs a text with the address parseHexAddress must give, or nullopt where it must
// refuse; outer spaces and a 0x or 0X prefix pass, while signs, inner spaces, a bare prefix and
// over 32 bits do not.
TEST(HexAddress, WithOrWithout0xAndNothingElse) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {"0", 0},           {"1000", 0x1000},        {"0x1000", 0x1000}, {"0X1000", 0x1000},
      {"  20000", 0x20000}, {" 0x7fFF ", 0x7FFF}, {"ffffffff", 0xFFFFFFFFu}, {"00000000012", 0x12},
      {"", std::nullopt},  {"   ", std::nullopt},  {"0x", std::nullopt}, {"0xZ", std::nullopt},
      {"G1", std::nullopt}, {"12G4", std::nullopt}, {"10O0", std::nullopt}, {"-1", std::nullopt},
      {"+5", std::nullopt}, {"1 2", std::nullopt},  {"x10", std::nullopt},
      {"100000000", std::nullopt},  // more than 32 bits
  };
  // The text is printed in quotes on a failure, so empty and blank inputs stay visible.
  for (const auto& c : cases) EXPECT_EQ(parseHexAddress(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vantor::common
