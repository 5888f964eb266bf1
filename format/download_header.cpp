/*
 * Converts a DownloadHeader to and from the little-endian record at the start of the 1024-byte
 * header area. It also derives the headers and zero fill that the package generators write, with a
 * block size of 1024 for UART and 64 for USB.
 */
#include "format/download_header.h"

#include <algorithm>
#include <vector>

namespace vantor::format {
namespace {

void putLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t getLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

HeaderArea serialize(const DownloadHeader& header) {
  HeaderArea area{};
  area[0] = header.marker;
  area[1] = header.port;
  area[2] = header.flashKind;
  putLe32(&area[3], header.startAddress);
  // Signed size and block count are stored as their two's-complement bits, and parseHeader casts
  // them back, so -1 round-trips as 0xFFFFFFFF.
  putLe32(&area[7], static_cast<std::uint32_t>(header.size));
  putLe32(&area[11], static_cast<std::uint32_t>(header.blockCount));
  return area;
}

ParseResult parseHeader(const std::uint8_t* data, std::size_t available) {
  ParseResult result;
  // Fewer than the 15 record bytes gives TooShort, with the header left at its defaults.
  if (available < kRecordSize) {
    result.status = ParseStatus::TooShort;
    return result;
  }
  if (data[0] != kMarker) {
    result.status = ParseStatus::NotDownloadFile;
    return result;
  }
  result.status = ParseStatus::Ok;
  result.header.marker = data[0];
  result.header.port = data[1];
  result.header.flashKind = data[2];
  result.header.startAddress = getLe32(&data[3]);
  result.header.size = static_cast<std::int32_t>(getLe32(&data[7]));
  result.header.blockCount = static_cast<std::int32_t>(getLe32(&data[11]));
  return result;
}

DownloadHeader generatorHeader(std::int32_t packageLength, std::uint32_t startAddress, bool nand,
                               bool uart) {
  DownloadHeader h;
  h.port = uart ? 0 : 1;
  h.flashKind = static_cast<std::uint8_t>(nand ? FlashKind::NandFlash : FlashKind::SerialFlash);
  // NAND addresses come in as bytes and are stored as 512-byte pages: 0x8000 becomes 0x40, and any
  // bytes below a page boundary are dropped.
  h.startAddress = nand ? (startAddress >> 9) : startAddress;
  if (uart) {
    h.size = roundUp(packageLength, 1024);
  } else if (nand) {
    h.size = packageLength;
  } else {
    h.size = roundUp(packageLength, 64);
  }
  const std::int32_t block = uart ? 1024 : 64;
  // USB with NAND and a 1000-byte package keeps size 1000 but counts 1024 / 64 = 16 blocks; UART
  // with 1500 bytes gives size 2048 and 2 blocks.
  h.blockCount = roundUp(h.size, block) / block;
  return h;
}

std::int32_t generatorFill(std::int32_t packageLength, bool nand, bool uart) {
  if (!uart && nand) return 0;
  const std::int32_t block = uart ? 1024 : 64;
  return roundUp(packageLength, block) - packageLength;
}

std::int64_t leastWholePayload(const DownloadHeader& header) {
  if (header.size <= 0) return 0;
  if (header.flashKind != static_cast<std::uint8_t>(FlashKind::NandFlash)) return header.size;
  // Widened to 64 bits so that adding 511 cannot overflow a size near the 32-bit maximum.
  return (static_cast<std::int64_t>(header.size) + kNandPageSize - 1) / kNandPageSize;
}

}  // namespace vantor::format
