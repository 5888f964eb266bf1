// The download file: a 1024-byte header area followed by the payload.
//
//   offset  width  field
//   0       1      marker, always '$'
//   1       1      port: 0 UART, 1 USB (a reader treats every non-zero value as USB)
//   2       1      flash kind: 1 e-flash, 2 Serial flash, 3 NAND flash
//   3       4      start address, unsigned (NAND: 512-byte pages, as the generators write it)
//   7       4      size in bytes, signed: the payload length rounded up to the port's block size
//   11      4      block count: size / block size
//   15..1023       zero
//
// Multi-byte fields are little-endian and unaligned. The payload starts at offset 1024.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantor::format {

enum class DownloadPort : std::uint8_t { Uart = 0, Usb = 1 };
enum class FlashKind : std::uint8_t { EFlash = 1, SerialFlash = 2, NandFlash = 3 };

inline constexpr std::size_t kHeaderAreaSize = 1024;
inline constexpr std::size_t kRecordSize = 15;
inline constexpr std::size_t kPreambleSize = 20;
inline constexpr std::uint8_t kMarker = '$';
inline constexpr std::uint32_t kNandPageSize = 512;

// Block size of a port: 1024 bytes for UART, 64 for USB.
constexpr std::int32_t blockSize(DownloadPort port) { return port == DownloadPort::Uart ? 1024 : 64; }

// Rounds a length up to a multiple of block; a multiple stays unchanged.
constexpr std::int32_t roundUp(std::int32_t length, std::int32_t block) {
  const std::int32_t rest = length % block;
  return rest == 0 ? length : length + (block - rest);
}

struct DownloadHeader {
  std::uint8_t marker = kMarker;
  std::uint8_t port = 1;       // raw byte; see DownloadPort
  std::uint8_t flashKind = 1;  // raw byte; see FlashKind
  std::uint32_t startAddress = 0;
  std::int32_t size = 0;
  std::int32_t blockCount = 0;
};

using HeaderArea = std::array<std::uint8_t, kHeaderAreaSize>;

// The 1024-byte header area of a header: the record, all other bytes zero.
HeaderArea serialize(const DownloadHeader& header);

enum class ParseStatus { Ok, TooShort, NotDownloadFile };

struct ParseResult {
  ParseStatus status = ParseStatus::TooShort;
  DownloadHeader header;
};

// Parses the record from the first bytes of a file; `available` is how many could be read.
ParseResult parseHeader(const std::uint8_t* data, std::size_t available);

// Header of a voice or image data package: port and flash kind from the panel's radios,
// NAND start addresses as 512-byte pages, size rounded to the port's block size except for
// USB with NAND, block count rounded up.
DownloadHeader generatorHeader(std::int32_t packageLength, std::uint32_t startAddress, bool nand,
                               bool uart);

// The fewest payload bytes (after the header area) that a whole file with this header holds;
// a file with fewer was cut short and is never sent. E-flash and Serial flash: the size field,
// since every writer fills the payload up to it. NAND: one byte for each 512-byte page the size
// field counts (rounded up), since a package's size counts whole pages from its start page while
// its data is packed: a NAND image of small pictures holds far less than its size says, but at
// least one byte of each page it reaches. 0 when the size field is negative.
std::int64_t leastWholePayload(const DownloadHeader& header);

// Zero bytes that follow a generator's package on disk: up to a multiple of 1024 (UART) or
// 64 (USB with Serial); none for USB with NAND.
std::int32_t generatorFill(std::int32_t packageLength, bool nand, bool uart);

}  // namespace vantor::format
