// Pictures whose files do not give every pixel: QImage's reader reports success and leaves the
// missing pixels as the memory held them, so they are refused, with the reason, before a record
// is made. Complete pictures of the same kinds are read as they are.
#include <gtest/gtest.h>

#include <QBuffer>

#include "image_test_support.h"
#include "imagegen/bmp_picture.h"

namespace ig = vantor::imagegen;
using namespace imagegen_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in the order given.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// RLE8, 8 x 4: each stored row r one run of index r, then an end of line; `last` ends it.
Bytes rle8Rows(int rows, const Bytes& last) {
  // BMP stores rows bottom-up, so stored row r is row 3 - r from the top. That is why the complete
  // pictures expect paletteColour(3 - y). Fewer than 4 rows leaves the picture short.
  Bytes data;
  for (int r = 0; r < rows; ++r) data = cat({data, {8, static_cast<std::uint8_t>(r), 0, 0}});
  return cat({data, last});
}

// The QByteArray holds a copy of the file, and the buffer reads from it while readPicture runs.
ig::Picture read(const Bytes& file) {
  QByteArray bytes(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return ig::readPicture(buffer);
}

// The expectations assume this colour for palette index i.
QRgb paletteColour(int i) { return qRgb(i * 16, 255 - i * 16, 128); }

}  // namespace

TEST(BmpCompleteness, PicturesThatLeavePixelsOutAreRefusedWithTheReason) {
  const Bytes full24 = bmp24(64, 48, [](int x, int y) { return Colour{std::uint8_t(x * 4), std::uint8_t(y * 5), 7}; });
  // The second argument follows the BMP compression codes (0 none, 1 RLE8, 2 RLE4), matching the
  // case names.
  const Bytes full8 = bmpPalette(8, 0, 8, 4, 4, Bytes(8 * 4, 2));
  // The escape pair 0, 1 is an RLE end-of-bitmap.
  const Bytes eob = {0, 1};
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"24-bit, the first 100 bytes", Bytes(full24.begin(), full24.begin() + 100),
       "The file ends before its picture data does"},
      {"24-bit, one byte short", Bytes(full24.begin(), full24.end() - 1), "The file ends before its picture data does"},
      {"8-bit rows, one row short", Bytes(full8.begin(), full8.end() - 8), "The file ends before its picture data does"},
      {"RLE8 stopping after two rows", bmpPalette(8, 1, 8, 4, 4, rle8Rows(2, {})),
       "Its RLE8 data is not complete: the data ends before its end-of-bitmap, at column 0 of row 1 from the top."},
      {"RLE8 whose rows are all there but no end-of-bitmap", bmpPalette(8, 1, 8, 4, 4, {8, 0, 8, 1, 8, 2, 8, 3}),
       "Its RLE8 data is not complete: a run of 8 pixels at column 8 of row 3 from the top passes the end of the row"},
      {"RLE8 with an end-of-bitmap after two rows", bmpPalette(8, 1, 8, 4, 4, rle8Rows(2, eob)),
       "Its RLE8 data is not complete: the end-of-bitmap leaves the rest of the picture out, at column 0 of row 1"},
      {"RLE8 with an early end of line", bmpPalette(8, 1, 8, 4, 4, cat({{5, 1, 0, 0}, rle8Rows(3, eob)})),
       "an end of line leaves the rest of the row out, at column 5 of row 3 from the top."},
      {"RLE8 absolute run past the first row",
       bmpPalette(8, 1, 8, 4, 4, cat({{0, 10, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 0, 0}, rle8Rows(3, eob)})),
       "an absolute run of 10 pixels at column 0 of row 3 from the top passes the end of the row (the picture is 8 "
       "pixels wide)."},
      {"RLE8 run past a later row", bmpPalette(8, 1, 8, 4, 4, cat({rle8Rows(1, {}), {12, 1, 0, 0}, rle8Rows(2, eob)})),
       "a run of 12 pixels at column 0 of row 2 from the top passes the end of the row"},
      {"RLE8 delta past the picture", bmpPalette(8, 1, 8, 4, 4, cat({{4, 1, 0, 2, 40, 0}, rle8Rows(3, eob)})),
       "a delta skips pixels, at column 4 of row 3 from the top."},
      {"RLE4 run past the row", bmpPalette(4, 2, 8, 2, 4, {12, 0x12, 0, 0, 8, 0x21, 0, 1}),
       "Its RLE4 data is not complete: a run of 12 pixels at column 0 of row 1 from the top passes the end"},
  };
  // A refused picture must carry the Incomplete status, a problem text containing the reason, and
  // no image at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ig::Picture picture = read(c.file);
    EXPECT_EQ(picture.status, ig::PictureStatus::Incomplete);
    EXPECT_NE(picture.problem.find(c.reason), std::string::npos) << picture.problem;
    EXPECT_TRUE(picture.image.isNull());
  }
}

TEST(BmpCompleteness, CompletePicturesOfTheSameKindsAreRead) {
  // The gradient's channels are all below 256 for 64 x 48.
  const PixelFn gradient = [](int x, int y) { return Colour{std::uint8_t(x * 4), std::uint8_t(y * 5), 7}; };
  const Bytes eob = {0, 1};
  struct Case {
    const char* name;
    Bytes file;
    std::function<QRgb(int x, int y)> pixel;  // as the viewer sees it
  } cases[] = {
      {"24-bit", bmp24(64, 48, gradient),
       [&](int x, int y) { const Colour c = gradient(x, y); return qRgb(c.r, c.g, c.b); }},
      {"RLE8, rows ended by end of line and the last by end-of-bitmap", bmpPalette(8, 1, 8, 4, 4, rle8Rows(4, eob)),
       [](int, int y) { return paletteColour(3 - y); }},
      {"RLE8 with its last end of line and no end-of-bitmap", bmpPalette(8, 1, 8, 4, 4, rle8Rows(4, {})),
       [](int, int y) { return paletteColour(3 - y); }},
      // Runs into a row's padding, as ImageMagick writes them: 6 pixels wide, rows of 8.
      {"RLE8 filling each row's padding", bmpPalette(8, 1, 6, 4, 4, rle8Rows(4, eob)),
       [](int, int y) { return paletteColour(3 - y); }},
      {"RLE8 absolute runs and a zero delta",
       bmpPalette(8, 1, 4, 2, 4, {0, 4, 0, 1, 2, 3, 0, 0, 0, 2, 0, 0, 0, 3, 3, 2, 1, 0, 1, 0, 0, 1}),
       [](int x, int y) { return paletteColour(y == 1 ? x : (x < 3 ? 3 - x : 0)); }},
      {"RLE4", bmpPalette(4, 2, 8, 2, 4, {8, 0x12, 0, 0, 8, 0x30, 0, 1}),
       [](int x, int y) { return paletteColour(y == 1 ? (x % 2 == 0 ? 1 : 2) : (x % 2 == 0 ? 3 : 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ig::Picture picture = read(c.file);
    ASSERT_EQ(picture.status, ig::PictureStatus::Ok) << picture.problem;
    // Pixels are compared from the top row down, as the viewer shows them.
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        ASSERT_EQ(picture.image.pixel(x, y), c.pixel(x, y)) << x << "," << y;
      }
    }
  }
}
