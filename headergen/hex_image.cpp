#include "headergen/hex_image.h"

#include "headergen/address_text.h"

namespace vantor::headergen {
namespace {

constexpr std::size_t kHeaderChars = 9;  // ':' count address type

bool isLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The byte written as two hexadecimal digits at line[at], high digit first; -1 when either
// character is not a digit. The caller makes sure both characters exist.
int byteAt(std::string_view line, std::size_t at) {
  const int high = hexDigit(line[at]);
  const int low = hexDigit(line[at + 1]);
  if (high < 0 || low < 0) return -1;
  return high << 4 | low;
}

// The 16-bit value of the two bytes at characters 9 to 12 of a type 02 or 04 record.
int wordAt9(std::string_view line) {
  const int high = byteAt(line, 9);
  const int low = byteAt(line, 11);
  if (high < 0 || low < 0) return -1;
  return high << 8 | low;
}

}  // namespace

HexImage::HexImage() : image_(kSize, 0) {}

HexImage::LineResult HexImage::readLine(std::string_view line) {
  if (line.size() < 3 || line[0] != ':' || !isLetterOrDigit(line[1]) ||
      !isLetterOrDigit(line[2])) {
    return LineResult::Skipped;
  }
  if (line.size() < kHeaderChars) return LineResult::ShortRecord;
  const int count = byteAt(line, 1);
  const int addressHigh = byteAt(line, 3);
  const int addressLow = byteAt(line, 5);
  const int type = byteAt(line, 7);
  if (count < 0 || addressHigh < 0 || addressLow < 0 || type < 0) return LineResult::BadDigit;

  // The base is at most 0xFFFF << 15, so the sum stays well inside 64 bits.
  const std::uint64_t address =
      static_cast<std::uint64_t>(addressHigh) * 256 + static_cast<std::uint64_t>(addressLow) + base_;
  if (address > kSize) return LineResult::AddressError;

  switch (type) {
    case 0x00: {
      const std::size_t n = static_cast<std::size_t>(count);
      if (line.size() < kHeaderChars + 2 * n) return LineResult::ShortRecord;
      if (address + n > kSize) return LineResult::AddressError;
      std::uint8_t data[255];
      for (std::size_t k = 0; k < n; ++k) {
        const int value = byteAt(line, kHeaderChars + 2 * k);
        if (value < 0) return LineResult::BadDigit;
        data[k] = static_cast<std::uint8_t>(value);
      }
      for (std::size_t k = 0; k < n; ++k) image_[address + k] = data[k];
      if (n > 0 && address + n > top_) top_ = static_cast<std::uint32_t>(address + n);
      return LineResult::Record;
    }
    case 0x02:
    case 0x04: {
      if (line.size() < kHeaderChars + 4) return LineResult::ShortRecord;
      const int value = wordAt9(line);
      if (value < 0) return LineResult::BadDigit;
      base_ = type == 0x02 ? static_cast<std::uint32_t>(value) * 16
                           : static_cast<std::uint32_t>(value) << 15;
      return LineResult::Record;
    }
    default:
      return LineResult::Record;
  }
}

std::uint32_t HexImage::fileLength() const { return top_ - top_ % 1024 + 1024; }

}  // namespace vantor::headergen
