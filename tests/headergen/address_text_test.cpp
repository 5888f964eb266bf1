/*
 * Checks the text helpers behind the header generator. It covers hasHexPrefix, noPrefixProblem,
 * addressProblem and addressValue on typed addresses, the image and download paths derived from an
 * input path, and how each option text maps to an option, to HEX conversion and to a default
 * address.
 */
#include "headergen/address_text.h"

#include <gtest/gtest.h>

#include "common/job_paths.h"
#include "headergen/derived_paths.h"
#include "headergen/options.h"

namespace hg = vantor::headergen;

// The prefix is checked first; a text with it is taken only when one to eight hexadecimal digits
// and nothing else follow it, and the refusal names the text and what is wrong with it. A text
// without the prefix is named too.
TEST(AddressText, NeedsALowerCaseHexPrefixAndOneToEightDigitsAndNothingElse) {
  struct Case {
    const char* text;
    bool prefixed;
    std::uint32_t value;
    const char* problem;  // after the address text in quotes; nullptr: taken
  } cases[] = {
      {"0x1000", true, 0x1000, nullptr},
      {"0xaBcD", true, 0xABCD, nullptr},
      {"0xFFFFFFFF", true, 0xFFFFFFFF, nullptr},
      {"0x00001000", true, 0x1000, nullptr},
      {"0X1000", false, 0, nullptr},
      {"1000", false, 0, nullptr},
      {"", false, 0, nullptr},
      {"x1000", false, 0, nullptr},
      {"0x", true, 0, " has no hexadecimal digit after \"0x\""},
      {"0xzz", true, 0, " has no hexadecimal digit after \"0x\""},
      {"0x 10", true, 0, " has no hexadecimal digit after \"0x\""},
      {"0x100000000", true, 0, " has more than eight hexadecimal digits"},
      {"0x000001000", true, 0, " has more than eight hexadecimal digits"},
      {"0x1000zz", true, 0, " has \"zz\" after its hexadecimal digits"},
      {"0x10O0", true, 0, " has \"O0\" after its hexadecimal digits"},
      {"0x1000 ", true, 0, " has \" \" after its hexadecimal digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Only a lowercase "0x" counts as the prefix, so "0X1000" and "x1000" take the no-prefix
    // branch; an empty text is reported as nothing typed rather than named.
    ASSERT_EQ(hg::hasHexPrefix(c.text), c.prefixed);
    if (!c.prefixed) {
      EXPECT_EQ(hg::noPrefixProblem(c.text), *c.text == '\0' ? std::string("no address was typed")
                                                               : std::string("the address \"") + c.text +
                                                                     "\" does not begin with \"0x\"");
      continue;
    }
    const std::string problem = hg::addressProblem(c.text);
    if (c.problem != nullptr) {
      EXPECT_EQ(problem, std::string("the address \"") + c.text + "\"" + c.problem);
      continue;
    }
    // Leading zeros count toward the eight digits: "0x00001000" is taken and "0x000001000" is
    // refused.
    EXPECT_EQ(problem, "");
    EXPECT_EQ(hg::addressValue(c.text), c.value);
  }
}

// The last three characters are replaced whatever they are: "fw.ihex" gives "fw.ihdr", "firmware"
// gives "firmwhdr", and a two-character name becomes just the new suffix.
TEST(DerivedPaths, ReplaceTheLastThreeCharactersWhateverTheyAre) {
  EXPECT_EQ(hg::imagePathFor("dir/fw.hex"), "dir/fw.bin");
  EXPECT_EQ(hg::outputPathFor("dir/fw.hex"), "dir/fw.hdr");
  EXPECT_EQ(hg::outputPathFor("fw.ihex"), "fw.ihdr");
  EXPECT_EQ(hg::outputPathFor("firmware"), "firmwhdr");
  EXPECT_EQ(hg::imagePathFor("ab"), "bin");
  // An input named fw.bin is its own image path; fw.BIN derives fw.bin, which sameFilePath treats
  // as a different file.
  EXPECT_TRUE(vantor::common::sameFilePath("fw.bin", hg::imagePathFor("fw.bin")));
  EXPECT_FALSE(vantor::common::sameFilePath("fw.BIN", hg::imagePathFor("fw.BIN")));
}

TEST(Options, TextConvertFlagAndDefaultAddress) {
  struct Case {
    const char* text;
    hg::Option option;
    bool converts;
    const char* address;
  } cases[] = {
      {"-C", hg::Option::C, true, "0x1000"},  {"-I", hg::Option::I, true, "0x0"},
      {"-N", hg::Option::N, false, "0x0"},    {"-S", hg::Option::S, false, "0x0"},
      {"-M", hg::Option::M, false, "0x1000"},
  };
  // Only -C and -I convert HEX; -C and -M default to 0x1000 and the rest to 0x0.
  for (const auto& c : cases) {
    ASSERT_EQ(hg::parseOption(c.text), c.option);
    EXPECT_EQ(hg::optionText(c.option), c.text);
    EXPECT_EQ(hg::convertsHex(c.option), c.converts);
    EXPECT_EQ(hg::defaultAddressText(c.option), c.address);
  }
  // Matching is exact: a lowercase letter or a missing dash gives no option.
  EXPECT_FALSE(hg::parseOption("-c"));
  EXPECT_FALSE(hg::parseOption("C"));
}
