#include "imagegen/image_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace ig = vantor::imagegen;

namespace {

std::vector<std::uint8_t> recordOf(int width, int height, const std::vector<std::uint16_t>& pixels) {
  ig::RunEncoder encoder;
  for (const auto p : pixels) encoder.add(p);
  return ig::serializeRecord(width, height, encoder.finish());
}

}  // namespace

TEST(PixelValue, FiveSixFiveFromEightBitChannels) {
  EXPECT_EQ(ig::rgb565(255, 255, 255), 0xFFFF);
  EXPECT_EQ(ig::rgb565(255, 0, 0), 0xF800);
  EXPECT_EQ(ig::rgb565(0, 255, 0), 0x07E0);
  EXPECT_EQ(ig::rgb565(0, 0, 255), 0x001F);
  EXPECT_EQ(ig::rgb565(0x87, 0x45, 0x23), (0x10 << 11) | (0x11 << 5) | 0x04);
  // The preview puts each field at the top of its channel.
  const ig::Rgb8 c = ig::previewColour(0xFFFF);
  EXPECT_EQ(c.red, 0xF8);
  EXPECT_EQ(c.green, 0xFC);
  EXPECT_EQ(c.blue, 0xF8);
}

TEST(ImageRecord, OneWhitePixel) {
  EXPECT_EQ(recordOf(1, 1, {0xFFFF}), (std::vector<std::uint8_t>{1, 1, 0, 1, 1, 0xFF, 0xFF}));
}

TEST(ImageRecord, RunsSplitAfter251EqualPixels) {
  const auto r = recordOf(252, 1, std::vector<std::uint16_t>(252, 0x1234));
  EXPECT_EQ(r, (std::vector<std::uint8_t>{252, 1, 0, 2, 251, 0x12, 0x34, 1, 0x12, 0x34}));
  // 502 equal pixels: 251 + 251, and one more opens a third run.
  EXPECT_EQ(recordOf(251, 2, std::vector<std::uint16_t>(502, 7))[3], 2);
  EXPECT_EQ(recordOf(251, 2, std::vector<std::uint16_t>(503, 7))[3], 3);
}

TEST(ImageRecord, RunsGoOnAcrossRowEnds) {
  const auto r = recordOf(10, 10, std::vector<std::uint16_t>(100, 0xF800));
  EXPECT_EQ(r, (std::vector<std::uint8_t>{10, 10, 0, 1, 100, 0xF8, 0x00}));
  // Two rows of 3: A A B / B B A gives A2 B3 A1.
  EXPECT_EQ(recordOf(3, 2, {1, 1, 2, 2, 2, 1}),
            (std::vector<std::uint8_t>{3, 2, 0, 3, 2, 0, 1, 3, 0, 2, 1, 0, 1}));
}

TEST(ImageRecord, WidthAndHeightAreTheLowBitsAndTheRunCountIsBigEndian) {
  std::vector<std::uint16_t> alternating(600);
  for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = static_cast<std::uint16_t>(i & 1);
  const auto r = recordOf(255, 3, alternating);
  EXPECT_EQ(r[0], 255);
  EXPECT_EQ(r[1], 3);
  EXPECT_EQ(r[2] << 8 | r[3], 600);
  EXPECT_EQ(r.size(), 4u + 3u * 600u);
}

TEST(ImageRecord, ReadingBackStopsAtTheBytesThatExist) {
  const auto r = recordOf(3, 2, {1, 1, 2, 2, 2, 1});
  const ig::RecordView whole = ig::readRecord(r);
  EXPECT_EQ(whole.width, 3);
  EXPECT_EQ(whole.height, 2);
  ASSERT_EQ(whole.runs.size(), 3u);
  EXPECT_EQ(whole.runs[1].length, 3);
  EXPECT_EQ(whole.runs[1].value, 2);

  // Cut inside the third run: two runs remain. Too short for the header: nothing.
  EXPECT_EQ(ig::readRecord(std::span(r.data(), r.size() - 1)).runs.size(), 2u);
  EXPECT_EQ(ig::readRecord(std::span(r.data(), 3)).width, 0);
  // N smaller than the bytes hold: only N runs.
  auto declaredOne = r;
  declaredOne[3] = 1;
  EXPECT_EQ(ig::readRecord(declaredOne).runs.size(), 1u);
}
