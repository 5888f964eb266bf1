#include "imagegen/image_package.h"

#include <gtest/gtest.h>

#include <vector>

#include "imagegen/image_file_names.h"
#include "imagegen/job_settings.h"

namespace ig = vantor::imagegen;

TEST(ImagePackage, SerialAddressesCountBytesFromTheEndOfTheTable) {
  const ig::ImagePackageLayout layout({0x2000, false, false}, {7, 600, 1030});
  EXPECT_EQ(layout.tableLength(), 12u);
  EXPECT_EQ(layout.startAddresses(), (std::vector<std::uint32_t>{0x200C, 0x2013, 0x226B}));
  EXPECT_EQ(layout.positionTable(),
            (std::vector<std::uint8_t>{0, 3, 0x00, 0x20, 0x0C, 0x00, 0x20, 0x13, 0x00, 0x22, 0x6B, 0}));
  EXPECT_EQ(layout.packedLength(), 12u + 7 + 600 + 1030);
  EXPECT_EQ(layout.total(), 1649u);
  const auto h = layout.header();
  EXPECT_EQ(h.startAddress, 0x2000u);
  EXPECT_EQ(h.size, 1664);  // next multiple of 64
  EXPECT_EQ(h.blockCount, 26);
  EXPECT_EQ(layout.zeroFill(), 15);
}

TEST(ImagePackage, NandAddressesCountPagesAndAdvanceByWholePages) {
  // A = 0x1000: picture 0 starts in the table's own page (8); 7 bytes take one page,
  // 600 two, 1030 three; the end page is 14.
  const ig::ImagePackageLayout layout({0x1000, true, false}, {7, 600, 1030});
  EXPECT_EQ(layout.startAddresses(), (std::vector<std::uint32_t>{8, 9, 11}));
  EXPECT_EQ(layout.total(), 14u * 512 - 0x1000);
  const auto h = layout.header();
  EXPECT_EQ(h.flashKind, 3);
  EXPECT_EQ(h.startAddress, 8u);
  EXPECT_EQ(h.size, 3072);  // USB with NAND: not rounded
  EXPECT_EQ(h.blockCount, 48);
  EXPECT_EQ(layout.zeroFill(), 0);
  // The records stay packed in the file.
  EXPECT_EQ(layout.packedLength(), 12u + 7 + 600 + 1030);

  // A record of exactly k pages takes k pages, not k + 1.
  const ig::ImagePackageLayout whole({0x1000, true, false}, {1024, 512, 7});
  EXPECT_EQ(whole.startAddresses(), (std::vector<std::uint32_t>{8, 10, 11}));

  // A not on a page boundary: the first page is (A + T) >> 9 and the total counts from A.
  const ig::ImagePackageLayout odd({0x11F0, true, true}, {7});
  EXPECT_EQ(odd.startAddresses()[0], (0x11F0u + 6) >> 9);
  EXPECT_EQ(odd.total(), 9u * 512 - 0x11F0);  // 16 bytes
  EXPECT_EQ(odd.header().size, 1024);
  EXPECT_EQ(odd.header().blockCount, 1);
  EXPECT_EQ(odd.zeroFill(), 1024 - 13);
}

TEST(ImagePackage, TableKeepsTheLowTwentyFourBitsOfAddressesThatWrap) {
  const ig::ImagePackageLayout layout({0xFFFFFFFE, false, false}, {7, 7});
  EXPECT_EQ(layout.startAddresses()[0], 7u);  // 0xFFFFFFFE + 9 wraps
  const ig::ImagePackageLayout high({0x12345600, false, false}, {7});
  const auto table = high.positionTable();
  EXPECT_EQ(table[2], 0x34);
  EXPECT_EQ(table[3], 0x56);
  EXPECT_EQ(table[4], 0x06);
}

// The table and FilePos hold 3-byte addresses: the first picture that starts or ends past
// 0xFFFFFF (bytes with Serial, pages with NAND) is found, and one ending exactly there fits.
TEST(ImagePackage, FirstPictureThatThreeByteAddressesCannotPlace) {
  const std::uint32_t table = 3 * 2 + 3;
  EXPECT_FALSE(ig::ImagePackageLayout({0x1000000 - table - 14, false, false}, {7, 7}).firstOverflow());
  const auto end = ig::ImagePackageLayout({0x1000000 - table - 13, false, false}, {7, 7}).firstOverflow();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->picture, 1u);
  EXPECT_TRUE(end->end);
  EXPECT_EQ(end->value, 0x1000000u);
  const auto start = ig::ImagePackageLayout({0xFFFFFFFE, false, false}, {7, 7}).firstOverflow();
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->picture, 0u);
  EXPECT_FALSE(start->end);
  EXPECT_EQ(start->value, 0xFFFFFFFEull + table);
  // NAND: 32-bit byte addresses give pages up to 0x7FFFFF, well inside.
  EXPECT_FALSE(ig::ImagePackageLayout({0xFFFFF000, true, false}, {65539, 65539}).firstOverflow());
}

TEST(ImageFileNames, RecordAndTableFiles) {
  const struct {
    const char* picture;
    const char* record;
  } records[] = {
      {"pic.bmp", "pic.bin"},           {"PIC.BMP", "PIC.BMPbin"},
      {"lamp.bmp", "lamp.bin"},         {"C:\\pics\\logo.bmp", "C:\\pics\\logo.bin"},
      {"/tmp/x/bump", "/tmp/x/bubin"},  {"bmp", "bin"},
      {"a.bmP", "a.bmPbin"},            {"dir.b/photo.dib", "dir.b/photo.dibin"},
  };
  for (const auto& c : records) EXPECT_EQ(ig::recordFilePath(c.picture), c.record) << c.picture;

  EXPECT_EQ(ig::sourceTablePath("Image.hdr"), "Image.h");
  EXPECT_EQ(ig::sourceTablePath("out/pack.v2.bin"), "out/pack.v2.h");
  EXPECT_EQ(ig::sourceTablePath("Image"), "h");
  EXPECT_EQ(ig::sourceTablePath("Image."), "Image.h");
}

TEST(JobSettings, DisplaySpeedParsesStrictly) {
  EXPECT_EQ(ig::parseDisplaySpeed("100"), 100);
  EXPECT_EQ(ig::parseDisplaySpeed(" 0 "), 0);
  EXPECT_EQ(ig::parseDisplaySpeed("2147483647"), 2147483647);
  for (const char* bad : {"", "abc", "-5", "2147483648", "1e3", "10ms"}) {
    EXPECT_FALSE(ig::parseDisplaySpeed(bad).has_value()) << bad;
  }
}
