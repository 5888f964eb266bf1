// Download files cut short: less payload on disk than a whole file with their header holds. Shared
// by the engine's, the command line's and the main panel's tests, so each road is shown the same
// files and must refuse each before anything reaches the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/download_header.h"

namespace vantor::test {

struct CutShortFile {
  const char* name;
  std::uint8_t port, kind;
  std::uint32_t address;
  std::int32_t size;    // the header's size field
  std::size_t onDisk;   // payload bytes after the header area
  const char* reason;   // what the refusal says after "is cut short: "
};

inline constexpr CutShortFile kCutShortFiles[] = {
    {"e-flash firmware of 300 KB cut to 5 KB", 1, 1, 0x1000, 300032, 5120,
     "its header says 300032 bytes, but only 5120 bytes follow its header area"},
    {"Serial flash one byte short", 0, 2, 0x20000, 20480, 20479,
     "its header says 20480 bytes, but only 20479 bytes follow its header area"},
    {"NAND holding fewer bytes than the pages it counts", 1, 3, 0x100, 300000, 500,
     "its header's size 300000 counts 586 NAND pages, but only 500 bytes follow its header area, fewer than one "
     "for each page"},
};

// The file's bytes: its header area, then `onDisk` bytes of a pattern.
inline std::vector<std::uint8_t> cutShortBytes(const CutShortFile& c) {
  format::DownloadHeader header;
  header.port = c.port;
  header.flashKind = c.kind;
  header.startAddress = c.address;
  header.size = c.size;
  const std::int32_t block = format::blockSize(c.port == 0 ? format::DownloadPort::Uart : format::DownloadPort::Usb);
  header.blockCount = (c.size + block - 1) / block;
  const format::HeaderArea area = format::serialize(header);
  std::vector<std::uint8_t> bytes(area.begin(), area.end());
  for (std::size_t i = 0; i < c.onDisk; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  return bytes;
}

}  // namespace vantor::test
