// Feeds arbitrary bytes to the HEX reader as a file, and its first line to the address reader.
// The reader must stay inside its image and keep its top and length within their bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "headergen/address_text.h"
#include "headergen/hex_image.h"
#include "headergen/hex_reader.h"

using vantor::headergen::HexImage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view firstLine = text.substr(0, text.find('\n'));
  if (vantor::headergen::hasHexPrefix(firstLine)) {
    (void)vantor::headergen::addressValue(firstLine);
  }

  HexImage image;
  std::FILE* in = size > 0 ? ::fmemopen(const_cast<std::uint8_t*>(data), size, "r") : nullptr;
  if (in != nullptr) {
    const auto result = vantor::headergen::readHexFile(in, image);
    std::fclose(in);
    if (result.status == vantor::headergen::HexReadResult::Status::ReadError) std::abort();
  }
  if (image.top() > HexImage::kSize) std::abort();
  const std::uint32_t length = image.fileLength();
  if (length <= image.top() || length > HexImage::kSize + 1024 || length % 1024 != 0) std::abort();
  // Nothing lies at or above the top, past the image included.
  std::uint32_t sum = 0;
  for (std::uint32_t i = image.top(); i < length; ++i) sum += image.at(i);
  if (sum != 0) std::abort();
  return 0;
}
