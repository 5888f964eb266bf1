// The image data package: a download file whose payload is a position table followed by the
// image records, back to back.
//
// Position table (T = 3 x n + 3 bytes for n pictures):
//   offset     size  field
//   0          2     n, big-endian
//   2 + 3 x i  3     start address of picture i, big-endian (low 24 bits)
//   2 + 3 x n  1     0
//
// Addresses start at A, the typed start address. Serial flash counts bytes: picture 0 starts at
// A + T, picture i + 1 at the start of picture i plus the length of record i. NAND flash counts
// 512-byte pages: picture 0 starts at page (A + T) >> 9, picture i + 1 at the start page of
// picture i plus ceil(length of record i / 512). The records are packed without gaps in the
// file either way; only the addresses advance by whole pages.
//
// Header total S: Serial T + sum of the record lengths; NAND (end page x 512) - A, where the
// end page follows the last picture's pages. Port, flash kind, start address, rounding and block
// count are the generators' rules of the download file (format/download_header.h), and so is
// the zero fill after the packed payload. All address arithmetic is 32-bit, wrapping.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "format/download_header.h"

namespace vantor::imagegen {

inline constexpr std::size_t kMaxPictures = 0xFFFF;  // n is a 16-bit field
inline constexpr std::uint32_t kMaxImageAddress = 0xFFFFFF;  // the table's 3-byte addresses

// A picture whose record the 3-byte addresses cannot place: its first or last byte (Serial) or
// page (NAND) lies above kMaxImageAddress.
struct ImageOverflow {
  std::size_t picture = 0;
  std::uint64_t value = 0;  // the address that does not fit
  bool end = false;         // its record ends past the limit (else: it starts there)
};

struct PackageOptions {
  std::uint32_t address = 0;
  bool nand = false;
  bool uart = false;
};

class ImagePackageLayout {
 public:
  ImagePackageLayout(PackageOptions options, std::vector<std::uint32_t> recordLengths);

  std::uint32_t tableLength() const { return 3 * pictureCount() + 3; }
  // Start address of each picture: bytes (Serial) or 512-byte pages (NAND).
  const std::vector<std::uint32_t>& startAddresses() const { return starts_; }
  std::vector<std::uint8_t> positionTable() const;
  // The position table and the records as they lie in the file (before the zero fill).
  std::uint64_t packedLength() const;
  // The header total S, before the port's rounding.
  std::uint32_t total() const { return total_; }
  // False when the lengths cannot be held by the header's signed 32-bit size field.
  bool fitsHeader() const;
  // The first picture the 3-byte addresses of the table (and of FilePos) cannot place.
  std::optional<ImageOverflow> firstOverflow() const;
  format::DownloadHeader header() const;
  std::int32_t zeroFill() const;

 private:
  std::uint32_t pictureCount() const { return static_cast<std::uint32_t>(lengths_.size()); }

  PackageOptions options_;
  std::vector<std::uint32_t> lengths_;
  std::vector<std::uint32_t> starts_;
  std::uint32_t total_ = 0;
};

}  // namespace vantor::imagegen
