// The flat image built from the records of an Intel HEX file.
//
// The image is 0x20000 bytes (128 KB), zero at the start. Each record line has the form
//   ':' count(2) address(4) type(2) data(2 x count) checksum(2)
// in hexadecimal digits of either case; the checksum is not verified. The record address is
// added to a base address:
//   type 00  data: the bytes go to image[base + address + k]
//   type 02  extended segment address: base = value x 16
//   type 04  extended linear address: base = value shifted left by 15 (1 addresses 0x8000)
//   others   ignored, including 01 (end of file); reading goes on to the end of the input.
// A line is a record when it begins with ':' followed by two letters or digits; any other line
// is skipped. A record whose address is above 0x20000, or whose data would run past the image,
// is refused, as is a record shorter than its fields or holding a character that is not a
// hexadecimal digit where a number is expected.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantor::headergen {

class HexImage {
 public:
  static constexpr std::uint32_t kSize = 0x20000;

  enum class LineResult {
    Skipped,       // not a record
    Record,        // a record, taken
    AddressError,  // the address is above the image, or the data runs past it
    ShortRecord,   // the line ends before the fields its type and count call for
    BadDigit,      // a field holds a character that is not a hexadecimal digit
  };

  HexImage();

  // Reads one line, without its line end (a trailing carriage return is harmless). A refused
  // record leaves the image unchanged.
  LineResult readLine(std::string_view line);

  // One past the highest byte written; 0 before any data.
  std::uint32_t top() const { return top_; }
  std::uint32_t base() const { return base_; }

  // The length of the image file: the top rounded up to the next multiple of 1024, and a
  // further 1024 bytes when the top already is one (0 gives 1024, 0x400 gives 0x800). It can
  // exceed the image by up to 1024 bytes; those bytes are zero.
  std::uint32_t fileLength() const;

  // Byte `offset` of the image, zero past its end.
  std::uint8_t at(std::uint32_t offset) const { return offset < kSize ? image_[offset] : 0; }

  // The whole image, kSize bytes.
  const std::vector<std::uint8_t>& bytes() const { return image_; }

 private:
  std::vector<std::uint8_t> image_;
  std::uint32_t base_ = 0;
  std::uint32_t top_ = 0;
};

}  // namespace vantor::headergen
