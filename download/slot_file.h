// Reading a slot's download file: the header record for the check, then the whole file for
// the transfer. Nothing is ever read beyond what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "format/download_header.h"

namespace vantor::download {

// The header check: the first bytes of the file, up to the record's 15.
struct RecordRead {
  bool opened = false;         // false: no such file, an empty path, or not a regular file
  format::ParseResult parsed;  // TooShort when fewer than 15 bytes could be read
};
RecordRead readRecord(const std::string& path);

// The whole file in one buffer of the file's size.
struct WholeFile {
  enum class Status {
    Ok,
    CannotOpen,  // the file cannot be opened again
    NoMemory,    // no buffer of the file's size could be had
    ReadError,   // the file cannot be read whole
  };
  Status status = Status::CannotOpen;
  long long fileSize = 0;  // the size the file had when it was opened
  std::size_t length = 0;  // bytes actually read
  std::unique_ptr<std::uint8_t[]> bytes;
};
WholeFile readWholeFile(const std::string& path);

}  // namespace vantor::download
