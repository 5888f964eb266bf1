#include "headergen/address_text.h"

#include <gtest/gtest.h>

#include "common/job_paths.h"
#include "headergen/derived_paths.h"
#include "headergen/options.h"

namespace hg = vantor::headergen;

TEST(AddressText, NeedsALowerCaseHexPrefixAndReadsDigitsUpToTheFirstOther) {
  struct Case {
    const char* text;
    bool accepted;
    std::uint32_t value;
  } cases[] = {
      {"0x1000", true, 0x1000},
      {"0X1000", false, 0},
      {"1000", false, 0},
      {"", false, 0},
      {"x1000", false, 0},
      {"0x1000zz", true, 0x1000},
      {"0x", true, 0},
      {"0xzz", true, 0},
      {"0xaBcD", true, 0xABCD},
      {"0x123456789", true, 0x23456789},  // the ninth digit shifts the first one out
      {"0xFFFFFFFF", true, 0xFFFFFFFF},
      {"0x 10", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hg::hasHexPrefix(c.text), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(hg::addressValue(c.text), c.value);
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
