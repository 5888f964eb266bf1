// The voice data package: a download file whose payload is a position table followed by the
// encoded voice streams.
//
//   offset 0      header area (1024 bytes): the download header record, zeros after it
//   offset 1024   position table, T bytes:
//                   byte 0     number of files, modulo 256
//                   per file   when its stream is not empty: address (3 bytes) and size
//                              (3 bytes), most significant byte first;
//                              with "save": rate (2 bytes, least significant first) and bits
//                              per code (1 byte), also for an empty stream
//                   zeros up to T
//                 T = 6 N + 2, or 9 N + 2 with "save"; with NAND raised to a multiple of 512
//   then          the streams in list order; with NAND each followed by zeros up to a file
//                 length that is a multiple of 512
//   then          zeros up to a multiple of 1024 (UART) or 64 (USB with Serial); none for USB
//                 with NAND
//
// File offset 1024 is device address `start`. Addresses and sizes follow a cursor over the
// data area (all cut to 24 bits in the table):
//   Serial  bytes from start + T;          entry: address cursor,     size L - 1; advance L
//   NAND    sectors from (start + T) >> 9; entry: address cursor + 1, size S - 1; advance S
//           (S = L / 512 rounded up; the FilePos text holds cursor and S instead)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "format/download_header.h"

namespace vantor::voicegen {

struct VoicePackageOptions {
  std::uint32_t start = 0;  // device byte address of file offset 1024
  bool nand = false;
  bool uart = false;
  bool save = false;  // entries carry rate and bits per code
};

// Length T of the position table for `fileCount` files.
std::uint32_t positionTableLength(std::size_t fileCount, const VoicePackageOptions& options);

// One file's numbers: what the position table stores and what the FilePos text shows.
struct VoiceEntry {
  std::uint32_t tableAddress = 0;
  std::uint32_t tableSize = 0;
  std::uint32_t textAddress = 0;
  std::uint32_t textSize = 0;
};

// Walks the data area file by file.
class VoiceCursor {
 public:
  VoiceCursor(const VoicePackageOptions& options, std::uint32_t tableLength);
  // The entry of a stream of `length` bytes (> 0) at the cursor; moves the cursor past it.
  VoiceEntry place(std::uint64_t length);
  // Bytes or sectors, as the flash kind counts.
  std::uint32_t position() const { return cursor_; }

 private:
  bool nand_;
  std::uint32_t cursor_;
};

// The position table being filled, T bytes, zero where no entry lies.
class VoicePositionTable {
 public:
  VoicePositionTable(std::size_t fileCount, const VoicePackageOptions& options);
  // Adds the next file: its entry when `length` > 0, then, with "save", its rate and bits.
  void add(std::uint64_t length, std::int64_t rate, std::int64_t bits);
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // The cursor after the files added so far.
  std::uint32_t endCursor() const { return cursor_.position(); }

 private:
  VoicePackageOptions options_;
  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 1;
  VoiceCursor cursor_;
};

// The header record. Raw size: Serial T + the sum of the stream lengths; NAND
// endCursor * 512 - start (32-bit arithmetic). Then rounded up to 1024 with UART, to 64 with
// USB and Serial, unchanged with USB and NAND. NAND start addresses count 512-byte pages.
format::DownloadHeader voicePackageHeader(const VoicePackageOptions& options,
                                          std::uint32_t tableLength, std::uint64_t streamTotal,
                                          std::uint32_t endCursor);

// The largest device address (or sector number, with NAND) the package's 3-byte fields hold.
inline constexpr std::uint32_t kMaxVoiceAddress = 0xFFFFFF;

// The first file whose data the 3-byte fields cannot place: the device address (Serial: bytes;
// NAND: sectors) of its first or last unit, or its size, above kMaxVoiceAddress. Nothing when
// all fit.
struct VoiceOverflow {
  std::size_t file = 0;      // index in list order
  std::uint64_t value = 0;   // the number that does not fit
  bool end = false;          // its data ends past the limit (else: it starts there)
};
std::optional<VoiceOverflow> findVoiceOverflow(const std::vector<std::uint64_t>& lengths,
                                               const VoicePackageOptions& options);

// Zero bytes that follow the streams in a package of `fileLength` bytes so far.
std::uint32_t voiceTailFill(std::uint64_t fileLength, const VoicePackageOptions& options);

// Zero bytes after a stream under NAND so that `fileLength` becomes a multiple of 512.
std::uint32_t nandSectorFill(std::uint64_t fileLength);

}  // namespace vantor::voicegen
