#include "headergen/hex_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "headergen/hex_reader.h"
#include "test_files.h"

using vantor::headergen::HexImage;
using vantor::headergen::HexReadResult;
using vantor::test::Bytes;
using vantor::test::hexRecord;
using Result = HexImage::LineResult;

namespace {

// Data records of `count` bytes of 0xA5 ending at `end`, in pieces of at most 16 bytes.
void fillUpTo(HexImage& image, std::uint32_t end, std::uint32_t count) {
  for (std::uint32_t at = end - count; at < end;) {
    const std::uint32_t n = std::min<std::uint32_t>(16, end - at);
    if (at >= 0x10000) {
      ASSERT_EQ(image.readLine(hexRecord(4, 0, {0x00, static_cast<std::uint8_t>(at >> 15)})),
                Result::Record);
    }
    const std::uint32_t local = at >= 0x10000 ? at - (at >> 15 << 15) : at;
    ASSERT_EQ(image.readLine(hexRecord(0, static_cast<std::uint16_t>(local), Bytes(n, 0xA5))),
              Result::Record);
    at += n;
  }
}

}  // namespace

TEST(HexImage, FileLengthRoundsTheTopUpAndAddsABlockOnAMultiple) {
  struct Case {
    std::uint32_t end, count, top, length;
  } cases[] = {
      {0, 0, 0, 0x400},               // no data at all
      {0x400, 0x10, 0x400, 0x800},    // top already a multiple of 1024
      {0x1300, 0x20, 0x1300, 0x1400}, // last byte at 0x12FF
      {0x1000, 0x10, 0x1000, 0x1400}, // data ending exactly at 0x1000
      {0x20000, 0x20, 0x20000, 0x20400},  // data ending at the end of the image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    HexImage image;
    if (c.count > 0) fillUpTo(image, c.end, c.count);
    EXPECT_EQ(image.top(), c.top);
    EXPECT_EQ(image.fileLength(), c.length);
    if (c.count > 0) {
      EXPECT_EQ(image.at(c.end - 1), 0xA5);
    }
    EXPECT_EQ(image.at(c.end), 0);
  }
  HexImage image;
  EXPECT_EQ(image.at(0x20000), 0);  // past the image reads as zero
  EXPECT_EQ(image.at(0x203FF), 0);
}

TEST(HexImage, ExtendedAddressRecordsMoveTheBase) {
  HexImage image;
  // Linear value 1 addresses 0x8000: the shift is 15, not 16.
  ASSERT_EQ(image.readLine(hexRecord(4, 0, {0x00, 0x01})), Result::Record);
  EXPECT_EQ(image.base(), 0x8000u);
  ASSERT_EQ(image.readLine(hexRecord(0, 0, {0x11, 0x22})), Result::Record);
  EXPECT_EQ(image.at(0x8000), 0x11);
  EXPECT_EQ(image.at(0x8001), 0x22);
  EXPECT_EQ(image.at(0x0000), 0x00);
  // Segment value 0x1000 addresses 0x10000.
  ASSERT_EQ(image.readLine(hexRecord(2, 0, {0x10, 0x00})), Result::Record);
  EXPECT_EQ(image.base(), 0x10000u);
  ASSERT_EQ(image.readLine(hexRecord(0, 0x0010, {0x33})), Result::Record);
  EXPECT_EQ(image.at(0x10010), 0x33);
  EXPECT_EQ(image.top(), 0x10011u);
}

TEST(HexImage, RecordsBeyondTheImageAreRefusedAndWriteNothing) {
  HexImage image;
  // Segment 0x2000 and address 0x0001: 0x20001.
  ASSERT_EQ(image.readLine(hexRecord(2, 0, {0x20, 0x00})), Result::Record);
  EXPECT_EQ(image.readLine(hexRecord(0, 0x0001, {0x01})), Result::AddressError);
  // 0x20000 itself passes the address check; an empty data record there writes nothing.
  EXPECT_EQ(image.readLine(hexRecord(0, 0x0000, {})), Result::Record);

  // Data starting inside the image but running past its end.
  ASSERT_EQ(image.readLine(hexRecord(2, 0, {0x1F, 0xFF})), Result::Record);  // base 0x1FFF0
  EXPECT_EQ(image.readLine(hexRecord(0, 0x000E, {1, 2, 3})), Result::AddressError);
  EXPECT_EQ(image.at(0x1FFFE), 0);
  EXPECT_EQ(image.at(0x1FFFF), 0);
  EXPECT_EQ(image.top(), 0u);
  EXPECT_EQ(image.readLine(hexRecord(0, 0x000E, {1, 2})), Result::Record);
  EXPECT_EQ(image.top(), 0x20000u);

  // Every record's address is checked, the end-of-file record and the address records too.
  HexImage high;
  ASSERT_EQ(high.readLine(hexRecord(2, 0, {0x20, 0x01})), Result::Record);  // base 0x20010
  EXPECT_EQ(high.readLine(":00000001FF"), Result::AddressError);
  EXPECT_EQ(high.readLine(hexRecord(2, 0, {0x00, 0x00})), Result::AddressError);
}

TEST(HexImage, LinesAreRecordsOnlyWithAColonAndTwoLettersOrDigits) {
  HexImage image;
  for (const char* line : {"", "; a comment", "10000000", ":", ": 1000", ":-1", "#:10"}) {
    EXPECT_EQ(image.readLine(line), Result::Skipped) << line;
  }
  EXPECT_EQ(image.top(), 0u);
}

TEST(HexImage, RecordsAreReadWholeAndRefusedWhenShortOrNotHex) {
  struct Case {
    std::string line;
    Result result;
  } cases[] = {
      {":10", Result::ShortRecord},
      {":040000000102", Result::ShortRecord},                    // count 4, two data bytes missing
      {":04000000010203", Result::ShortRecord},
      {":02000004", Result::ShortRecord},                        // no value
      {":0200000400", Result::ShortRecord},
      {":zz00000000", Result::BadDigit},                         // letters, not digits
      {":0200000G0011EC", Result::BadDigit},                     // in the type
      {":0200000011ZZ00", Result::BadDigit},                     // in the data
      {":02000004ZZ0000", Result::BadDigit},                     // in the value
      {":0200000001020304", Result::Record},                     // checksum not verified
      {":02000000abCD00", Result::Record},                       // either case
      {":02000000ABCD\r", Result::Record},                       // no checksum, line end left over
      {":0000000500", Result::Record},                           // other types are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HexImage image;
    EXPECT_EQ(image.readLine(c.line), c.result);
    if (c.result != Result::Record) {
      EXPECT_EQ(image.at(0), 0);
    }
  }
  // A record of 200 data bytes: far longer than 253 characters, read to its end.
  HexImage image;
  const Bytes data = vantor::test::patternBytes(200, 7);
  const std::string line = hexRecord(0, 0x0100, data);
  ASSERT_GT(line.size(), 253u);
  ASSERT_EQ(image.readLine(line), Result::Record);
  for (std::size_t k = 0; k < data.size(); ++k) ASSERT_EQ(image.at(0x100 + k), data[k]) << k;
  EXPECT_EQ(image.top(), 0x100u + 200);
}

TEST(HexReader, ReadsEveryLineAndNamesTheRefusedOne) {
  const std::string text = "; build 12\r\n" + hexRecord(0, 0x0010, {0xDE, 0xAD}) + "\r\n" +
                           ":00000001FF\r\n" + hexRecord(0, 0x0020, {0xBE, 0xEF}) + "\n" +
                           ":0400300001\n" + hexRecord(0, 0x0040, {0x77});
  std::FILE* in = ::fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(in, nullptr);
  HexImage image;
  const HexReadResult result = vantor::headergen::readHexFile(in, image);
  std::fclose(in);
  EXPECT_EQ(result.status, HexReadResult::Status::ShortRecord);
  EXPECT_EQ(result.line, 5u);
  // Reading goes on past the end-of-file record, and stops at the refused one.
  EXPECT_EQ(image.at(0x11), 0xAD);
  EXPECT_EQ(image.at(0x21), 0xEF);
  EXPECT_EQ(image.at(0x40), 0x00);
}
