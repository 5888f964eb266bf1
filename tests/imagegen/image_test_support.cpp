/*
 * Builds BMP files byte by byte for the image tests. bmp24 lays out a 54-byte header, which is a
 * 14-byte file header plus a 40-byte information header, followed by 24-bit pixel rows padded to
 * four bytes. writeBmp24 saves that result to a path. bmpPalette writes a header and palette, then
 * appends the caller's pixel data unchanged. exact565 picks colours whose channels survive 5-6-5
 * packing. Every multi-byte header field goes through le32, so each one is little-endian.
 */
#include "image_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace imagegen_test {



namespace {

// Writes v little-endian at offset `at` by indexing, not appending, so the vector must already
// hold at least at + 4 bytes.
void le32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> bmp24(int width, int height, const PixelFn& pixel, bool topDown) {
  // Rows are padded up to a multiple of four bytes: width 5 needs 15 bytes and is stored in 16,
  // width 1 needs 3 and is stored in 4.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  const std::size_t dataSize = stride * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> b(54 + dataSize, 0);
  b[0] = 'B';
  b[1] = 'M';
  le32(b, 2, static_cast<std::uint32_t>(b.size()));
  le32(b, 10, 54);
  le32(b, 14, 40);
  le32(b, 18, static_cast<std::uint32_t>(width));
  // A negative height marks top-down row order; the cast keeps its two's complement bit pattern in
  // the field.
  le32(b, 22, static_cast<std::uint32_t>(topDown ? -height : height));
  b[26] = 1;
  b[28] = 24;
  le32(b, 34, static_cast<std::uint32_t>(dataSize));
  for (int y = 0; y < height; ++y) {
    // In a bottom-up file, picture row y is stored as row height - 1 - y, so the picture's top row
    // is the last one in the file.
    const int stored = topDown ? y : height - 1 - y;
    std::uint8_t* row = b.data() + 54 + stride * static_cast<std::size_t>(stored);
    for (int x = 0; x < width; ++x) {
      const Colour c = pixel(x, y);
      // Each pixel is stored as blue, green, red.
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
  return b;
}

void writeBmp24(const std::string& path, int width, int height, const PixelFn& pixel, bool topDown) {
  writeBytes(path, bmp24(width, height, pixel, topDown));
}

std::vector<std::uint8_t> bmpPalette(int bits, int compression, int width, int height, int colours,
                                     const std::vector<std::uint8_t>& data) {
  // Pixel data starts after the 54 header bytes and four bytes (blue, green, red, reserved) per
  // palette entry.
  const std::size_t offset = 54 + 4 * static_cast<std::size_t>(colours);
  std::vector<std::uint8_t> b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  le32(b, 10, static_cast<std::uint32_t>(offset));
  le32(b, 14, 40);
  le32(b, 18, static_cast<std::uint32_t>(width));
  le32(b, 22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<std::uint8_t>(bits);
  le32(b, 30, static_cast<std::uint32_t>(compression));
  le32(b, 34, static_cast<std::uint32_t>(data.size()));
  le32(b, 46, static_cast<std::uint32_t>(colours));
  for (int i = 0; i < colours; ++i) {
    b[54 + 4 * i] = 128;                                           // blue
    b[54 + 4 * i + 1] = static_cast<std::uint8_t>(255 - i * 16);  // green
    b[54 + 4 * i + 2] = static_cast<std::uint8_t>(i * 16);        // red
  }
  b.insert(b.end(), data.begin(), data.end());
  // The file size is filled in only after the data is appended, since its length is not known
  // before.
  le32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

Colour exact565(int index) {
  const auto i = static_cast<unsigned>(index);
  // Red and blue are 5-bit values shifted left by 3 and green a 6-bit value shifted by 2, so 5-6-5
  // packing and unpacking returns the same bytes; index 1 gives red 40, green 44, blue 24.
  return {static_cast<std::uint8_t>((i * 5 % 32) << 3), static_cast<std::uint8_t>((i * 11 % 64) << 2),
          static_cast<std::uint8_t>((i * 3 % 32) << 3)};
}

}  // namespace imagegen_test
