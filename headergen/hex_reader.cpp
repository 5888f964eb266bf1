#include "headergen/hex_reader.h"

#include <string>
#include <string_view>

namespace vantor::headergen {
namespace {

HexReadResult::Status statusOf(HexImage::LineResult result) {
  switch (result) {
    case HexImage::LineResult::AddressError: return HexReadResult::Status::AddressError;
    case HexImage::LineResult::ShortRecord: return HexReadResult::Status::ShortRecord;
    case HexImage::LineResult::BadDigit: return HexReadResult::Status::BadDigit;
    default: return HexReadResult::Status::Ok;
  }
}

}  // namespace

HexReadResult readHexFile(std::FILE* in, HexImage& image) {
  HexReadResult result;
  std::string line;
  std::uint64_t number = 0;
  bool afterCr = false;  // the last line ended with a carriage return
  char chunk[1 << 14];
  // Takes the line gathered so far; false when its record is refused.
  auto take = [&]() {
    ++number;
    const HexReadResult::Status status = statusOf(image.readLine(line));
    line.clear();
    if (status == HexReadResult::Status::Ok) return true;
    result.status = status;
    result.line = number;
    return false;
  };
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, in);
    for (std::size_t i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (c == '\n' && afterCr) {  // the line feed of a CR LF pair
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (c == '\n' || c == '\r') {
        if (!take()) return result;
      } else {
        line += c;
      }
    }
    if (got < sizeof chunk) break;
  }
  if (std::ferror(in)) {
    result.status = HexReadResult::Status::ReadError;
    return result;
  }
  if (!line.empty()) take();  // a last line without a line end
  return result;
}

}  // namespace vantor::headergen
