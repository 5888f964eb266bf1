#include "format/download_header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace vf = vantor::format;

namespace {

std::vector<std::uint8_t> writeHg(std::int32_t imageLength, vf::DownloadPort port,
                                  std::uint32_t address = 0x1000,
                                  vf::FlashKind kind = vf::FlashKind::EFlash) {
  std::FILE* in = std::tmpfile();
  for (std::int32_t i = 0; i < imageLength; ++i) std::fputc(0xA0 + (i % 7), in);
  std::rewind(in);
  std::FILE* out = std::tmpfile();
  EXPECT_TRUE(vf::writeHeaderGenFile(in, out, imageLength, address, kind, port));
  std::vector<std::uint8_t> bytes;
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(in);
  std::fclose(out);
  return bytes;
}

std::int32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                   static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace

TEST(HeaderGenWriter, SizeBlocksAndFillFollowThePortBlockSize) {
  struct Case {
    std::int32_t image;
    vf::DownloadPort port;
    std::int32_t size, blocks;
  } cases[] = {
      {100, vf::DownloadPort::Usb, 128, 2},
      {100, vf::DownloadPort::Uart, 1024, 1},
      {2048, vf::DownloadPort::Usb, 2048, 32},
      {0, vf::DownloadPort::Usb, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const auto bytes = writeHg(c.image, c.port);
    ASSERT_EQ(bytes.size(), 1024u + static_cast<std::size_t>(c.size));
    EXPECT_EQ(bytes[0], '$');
    EXPECT_EQ(bytes[1], static_cast<std::uint8_t>(c.port));
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(le32(bytes, 3), 0x1000);
    EXPECT_EQ(le32(bytes, 7), c.size);
    EXPECT_EQ(le32(bytes, 11), c.blocks);
    for (std::size_t i = 15; i < 1024; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (std::int32_t i = 0; i < c.image; ++i) ASSERT_EQ(bytes[1024 + i], 0xA0 + (i % 7));
    for (std::size_t i = 1024 + c.image; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
  }
}

TEST(HeaderGenWriter, InputShorterThanTheLengthIsFilledWithZeros) {
  std::FILE* in = std::tmpfile();
  std::fputs("abc", in);
  std::rewind(in);
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(vf::writeHeaderGenFile(in, out, 70, 0, vf::FlashKind::EFlash, vf::DownloadPort::Usb));
  EXPECT_EQ(std::ftell(out), 1024 + 128);
  std::fseek(out, 1024, SEEK_SET);
  EXPECT_EQ(std::fgetc(out), 'a');
  std::fseek(out, 1027, SEEK_SET);
  for (int i = 3; i < 128; ++i) ASSERT_EQ(std::fgetc(out), 0);
  std::fclose(in);
  std::fclose(out);
}

TEST(DownloadHeader, ParseTellsTooShortFromNotADownloadFile) {
  vf::DownloadHeader h;
  h.port = 0;
  h.flashKind = 3;
  h.startAddress = 0x80000010u;
  h.size = -5;
  h.blockCount = 7;
  const auto area = vf::serialize(h);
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

  auto serialUsb = vf::generatorHeader(1000, 0x20000, false, false);
  EXPECT_EQ(serialUsb.startAddress, 0x20000u);
  EXPECT_EQ(serialUsb.flashKind, 2);
  EXPECT_EQ(serialUsb.size, 1024);
  EXPECT_EQ(serialUsb.blockCount, 16);
  EXPECT_EQ(vf::generatorFill(1000, false, false), 24);

  auto uart = vf::generatorHeader(1000, 0, true, true);
  EXPECT_EQ(uart.port, 0);
  EXPECT_EQ(uart.size, 1024);
  EXPECT_EQ(uart.blockCount, 1);
  EXPECT_EQ(vf::generatorFill(1000, true, true), 24);
  EXPECT_EQ(vf::roundUp(2048, 64), 2048);
}
