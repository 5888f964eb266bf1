#include "headergen/address_text.h"

#include <gtest/gtest.h>

#include "common/job_paths.h"
#include "headergen/derived_paths.h"
#include "headergen/options.h"

namespace hg = vantor::headergen;

// The prefix is checked first; a text with it reads its digits up to the first other character,
// is refused when it has none (it would aim at 0x0), and warns, naming the value taken, when
// characters follow the digits or digits are shifted out.
TEST(AddressText, NeedsALowerCaseHexPrefixRefusesNoDigitsAndWarnsOfWhatIsIgnored) {
  struct Case {
    const char* text;
    bool prefixed;
    bool refused;
    std::uint32_t value;
    const char* warning;  // a part of the warning; nullptr: none
  } cases[] = {
      {"0x1000", true, false, 0x1000, nullptr},
      {"0X1000", false, false, 0, nullptr},
      {"1000", false, false, 0, nullptr},
      {"", false, false, 0, nullptr},
      {"x1000", false, false, 0, nullptr},
      {"0x", true, true, 0, nullptr},
      {"0xzz", true, true, 0, nullptr},
      {"0x 10", true, true, 0, nullptr},
      {"0xaBcD", true, false, 0xABCD, nullptr},
      {"0xFFFFFFFF", true, false, 0xFFFFFFFF, nullptr},
      {"0x000001000", true, false, 0x1000, nullptr},  // a leading zero shifted out changes nothing
      {"0x1000zz", true, false, 0x1000, "the address \"0x1000zz\" is taken as 0x1000; \"zz\" after its digits is ignored"},
      {"0x10O0", true, false, 0x10, "taken as 0x10; \"O0\" after"},
      {"0x123456789", true, false, 0x23456789, "taken as 0x23456789; only its last eight digits count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(hg::hasHexPrefix(c.text), c.prefixed);
    if (!c.prefixed) continue;
    const std::string problem = hg::addressProblem(c.text);
    EXPECT_EQ(!problem.empty(), c.refused) << problem;
    if (c.refused) {
      EXPECT_EQ(problem, std::string("the address \"") + c.text + "\" has no hexadecimal digit after \"0x\"");
      continue;
    }
    EXPECT_EQ(hg::addressValue(c.text), c.value);
    const std::string warning = hg::addressWarning(c.text);
    if (c.warning == nullptr) {
      EXPECT_EQ(warning, "");
    } else {
      EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }
  }
}

TEST(DerivedPaths, ReplaceTheLastThreeCharactersWhateverTheyAre) {
  EXPECT_EQ(hg::imagePathFor("dir/fw.hex"), "dir/fw.bin");
  EXPECT_EQ(hg::outputPathFor("dir/fw.hex"), "dir/fw.hdr");
  EXPECT_EQ(hg::outputPathFor("fw.ihex"), "fw.ihdr");
  EXPECT_EQ(hg::outputPathFor("firmware"), "firmwhdr");
  EXPECT_EQ(hg::imagePathFor("ab"), "bin");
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
  for (const auto& c : cases) {
    ASSERT_EQ(hg::parseOption(c.text), c.option);
    EXPECT_EQ(hg::optionText(c.option), c.text);
    EXPECT_EQ(hg::convertsHex(c.option), c.converts);
    EXPECT_EQ(hg::defaultAddressText(c.option), c.address);
  }
  EXPECT_FALSE(hg::parseOption("-c"));
  EXPECT_FALSE(hg::parseOption("C"));
}
