#include "headergen/hex_reader.h"

#include <cstdlib>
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
  char* buffer = nullptr;
  std::size_t capacity = 0;
  std::uint64_t number = 0;
  ssize_t length;
  while ((length = ::getline(&buffer, &capacity, in)) >= 0) {
    ++number;
    std::string_view line(buffer, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const HexReadResult::Status status = statusOf(image.readLine(line));
    if (status != HexReadResult::Status::Ok) {
      result.status = status;
      result.line = number;
      break;
    }
  }
  // getline also ends on a read error or when memory runs out; only the end of the file is a
  // clean end.
  if (result.status == HexReadResult::Status::Ok && (std::ferror(in) || !std::feof(in))) {
    result.status = HexReadResult::Status::ReadError;
  }
  std::free(buffer);
  return result;
}

}  // namespace vantor::headergen
