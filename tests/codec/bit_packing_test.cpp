// The packed code-word stream: least significant bit first, completed with zero codes, and
// the decoder's leftover bits.
#include <gtest/gtest.h>

#include <vector>

#include "codec/bit_packing.h"

namespace tavo100 {
namespace {

std::vector<uint8_t> pack(const std::vector<uint32_t>& codes, int width) {
  BitPacker p;
  uint8_t out[64];
  uint8_t* end = out;
  for (uint32_t c : codes) end = p.put(c, width, end);
  end = p.flush(width, end);
  EXPECT_EQ(p.count, 0);
  return {out, end};
}

TEST(BitPacking, PacksLowBitsFirstAndFlushesWithZeroCodes) {
  EXPECT_EQ(pack({1, 2, 3}, 4), (std::vector<uint8_t>{0x21, 0x03}));
  EXPECT_EQ(pack({1, 2, 3}, 3), (std::vector<uint8_t>{0xD1, 0x00, 0x00}));
  EXPECT_EQ(pack({0xFFF}, 12), (std::vector<uint8_t>{0xFF, 0x0F, 0x00}));
  EXPECT_EQ(pack({0xABC, 0x123}, 12), (std::vector<uint8_t>{0xBC, 0x3A, 0x12}));
  EXPECT_EQ(pack({7, 7, 7, 7, 7, 7, 7, 7}, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(pack({}, 3), std::vector<uint8_t>{});
}

TEST(BitPacking, UnpacksEveryCompleteCodeAndKeepsTheRest) {
  BitUnpacker u;
  std::vector<uint32_t> codes;
  for (uint8_t byte : {0xD1, 0x00, 0x00}) {
    u.addByte(byte);
    while (!u.needsByte(3)) codes.push_back(u.take(3));
  }
  EXPECT_EQ(codes, (std::vector<uint32_t>{1, 2, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(u.count, 0);

  u.addByte(0xFF);  // 8 bits: two 3-bit codes, two bits stay
  u.take(3);
  u.take(3);
  EXPECT_TRUE(u.needsByte(3));
  EXPECT_EQ(u.count, 2);
  u.addByte(0x00);  // the kept bits come first
  EXPECT_EQ(u.take(3), 3u);
}

}  // namespace
}  // namespace tavo100
