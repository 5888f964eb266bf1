/*
 * Checks the download header: a serialized header parses back from 15 bytes with every field
 * intact. generatorHeader and generatorFill derive the port, flash kind, start, size, block count
 * and padding from a byte count, an address and two flags.
 */
#include "format/download_header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace vf = vantor::format;

TEST(DownloadHeader, ParseTellsTooShortFromNotADownloadFile) {
  vf::DownloadHeader h;
  h.port = 0;
  h.flashKind = 3;
  h.startAddress = 0x80000010u;
  h.size = -5;
  h.blockCount = 7;
  const auto area = vf::serialize(h);
  // Fifteen bytes hold the marker, the port and kind bytes and three 32-bit fields, so fourteen
  // bytes are TooShort.
  auto ok = vf::parseHeader(area.data(), 15);
  ASSERT_EQ(ok.status, vf::ParseStatus::Ok);
  EXPECT_EQ(ok.header.port, 0);
  EXPECT_EQ(ok.header.flashKind, 3);
  EXPECT_EQ(ok.header.startAddress, 0x80000010u);
  EXPECT_EQ(ok.header.size, -5);
  EXPECT_EQ(ok.header.blockCount, 7);

  EXPECT_EQ(vf::parseHeader(area.data(), 14).status, vf::ParseStatus::TooShort);
  auto bad = area;
  bad[0] = '#';
  EXPECT_EQ(vf::parseHeader(bad.data(), 1024).status, vf::ParseStatus::NotDownloadFile);
}

TEST(GeneratorHeader, NandCountsPagesAndUsbNandIsNotRounded) {
  auto nand = vf::generatorHeader(1000, 0x20000, true, false);
  EXPECT_EQ(nand.startAddress, 256u);
  EXPECT_EQ(nand.flashKind, 3);
  EXPECT_EQ(nand.port, 1);
  EXPECT_EQ(nand.size, 1000);
  EXPECT_EQ(nand.blockCount, 16);  // 1000 / 64 rounded up
  EXPECT_EQ(vf::generatorFill(1000, true, false), 0);

  // Without the third flag, 1000 rounds up to 1024: sixteen 64-byte blocks and 24 fill bytes.
  auto serialUsb = vf::generatorHeader(1000, 0x20000, false, false);
  EXPECT_EQ(serialUsb.startAddress, 0x20000u);
  EXPECT_EQ(serialUsb.flashKind, 2);
  EXPECT_EQ(serialUsb.size, 1024);
  EXPECT_EQ(serialUsb.blockCount, 16);
  EXPECT_EQ(vf::generatorFill(1000, false, false), 24);

  // Over UART the same 1024 bytes make a single block.
  auto uart = vf::generatorHeader(1000, 0, true, true);
  EXPECT_EQ(uart.port, 0);
  EXPECT_EQ(uart.size, 1024);
  EXPECT_EQ(uart.blockCount, 1);
  EXPECT_EQ(vf::generatorFill(1000, true, true), 24);
  EXPECT_EQ(vf::roundUp(2048, 64), 2048);
}
