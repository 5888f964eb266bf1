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
  long long fileSize = 0;      // the file's size at the check
  format::ParseResult parsed;  // TooShort when fewer than 15 bytes could be read
};
RecordRead readRecord(const std::string& path);

// A buffer holding a copy of a file's bytes, released on destruction. Later changes to the file
// (a rewrite, a truncation) do not reach it.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes() { reset(); }
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // A buffer of `size` bytes, contents undefined; false when no buffer of that size can be had.
  bool allocate(std::size_t size);
  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  void reset();

 private:
  static constexpr std::size_t kLargePage = std::size_t{2} << 20;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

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
  FileBytes bytes;
};
WholeFile readWholeFile(const std::string& path);

}  // namespace vantor::download
