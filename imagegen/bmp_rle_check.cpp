#include "imagegen/bmp_rle_check.h"

namespace vantor::imagegen {
namespace {

constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

class RleWalk {
 public:
  RleWalk(std::span<const std::uint8_t> file, std::size_t at, int bits, std::int64_t width, std::int64_t height)
      : file_(file), at_(at), bits_(bits), width_(width), height_(height) {}

  std::string run() {
    for (;;) {
      if (y_ == height_) return {};  // every row is done: the reader stops here
      if (at_ + 2 > file_.size()) return place("the data ends before its end-of-bitmap,");
      const std::uint8_t count = file_[at_];
      const std::uint8_t code = file_[at_ + 1];
      at_ += 2;
      if (count > 0) {  // encoded: `count` pixels of one index (RLE4: two alternating)
        if (x_ + count > rowEnd()) return pastRow("a run", count);
        x_ += count;
        continue;
      }
      switch (code) {
        case 0:  // end of line
          if (x_ < width_) return place("an end of line leaves the rest of the row out,");
          x_ = 0;
          ++y_;
          break;
        case 1:  // end of bitmap
          if (y_ < height_ - 1 || x_ < width_) return place("the end-of-bitmap leaves the rest of the picture out,");
          return {};
        case 2:  // delta: the pixels it moves over are not in the file
          if (at_ + 2 > file_.size()) return place("the data ends inside a delta,");
          if (file_[at_] != 0 || file_[at_ + 1] != 0) return place("a delta skips pixels,");
          at_ += 2;
          break;
        default: {  // absolute: `code` pixels given one by one, padded to a 16-bit boundary
          const std::size_t bytes = bits_ == 8 ? code : (code + 1u) / 2;
          // On the first row the reader cuts an absolute run at the picture's width and reads
          // the rest of it as codes.
          if (x_ + code > (y_ == 0 ? width_ : rowEnd())) return pastRow("an absolute run", code);
          if (at_ + bytes > file_.size()) return place("the data ends inside an absolute run,");
          at_ += bytes + (bytes & 1);
          x_ += code;
          break;
        }
      }
    }
  }

 private:
  // Encoders may fill a row up to its padding (ImageMagick does): the reader keeps the same
  // padding in each row of the picture, so such pixels land there and go no further.
  std::int64_t rowEnd() const { return (width_ + 3) / 4 * 4; }

  std::string where() const {
    return "column " + std::to_string(x_) + " of row " + std::to_string(height_ - 1 - y_) + " from the top";
  }
  std::string place(const std::string& what) const {
    return "Its RLE" + std::to_string(bits_) + " data is not complete: " + what + " at " + where() + ".";
  }
  std::string pastRow(const char* what, int count) const {
    return "Its RLE" + std::to_string(bits_) + " data is not complete: " + what + " of " + std::to_string(count) +
           " pixels at " + where() + " passes the end of the row (the picture is " + std::to_string(width_) +
           " pixels wide).";
  }

  std::span<const std::uint8_t> file_;
  std::size_t at_;
  int bits_;
  std::int64_t width_;
  std::int64_t height_;
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;  // rows as stored: 0 is the bottom row
};

}  // namespace

std::string checkBmpRunLengthData(std::span<const std::uint8_t> file) {
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return {};
  const std::uint32_t infoSize = le32(file, 14);
  if (infoSize < 40) return {};  // an OS/2 header has no compression field
  const auto width = static_cast<std::int32_t>(le32(file, 18));
  const auto height = static_cast<std::int32_t>(le32(file, 22));
  const int bits = file[28] | file[29] << 8;
  const std::uint32_t compression = le32(file, 30);
  if (!((compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4))) return {};
  if (width <= 0 || height == 0) return {};  // no pixels: refused as such
  if (height < 0) return "A top-down picture cannot hold run-length data.";
  const std::uint32_t used = le32(file, 46);
  const std::uint64_t colours = used != 0 ? used : 1u << bits;
  // The reader takes the pixel data from the header's offset, or right after the palette when
  // the offset points before its end.
  const std::uint64_t paletteEnd = 14 + static_cast<std::uint64_t>(infoSize) + 4 * colours;
  const std::uint64_t offset = le32(file, 10);
  const std::uint64_t start = offset > paletteEnd ? offset : paletteEnd;
  if (start >= file.size()) return "The file ends before its picture data begins.";
  return RleWalk(file, static_cast<std::size_t>(start), bits, width, height).run();
}

}  // namespace vantor::imagegen
