// Reading a slot's download file: the header record for the check, then the whole file for
// the transfer, from the loose file or through a slot source (slot_source.h). Nothing is ever
// read beyond what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/file_error.h"
#include "download/slot_source.h"
#include "format/download_header.h"

namespace vantor::download {

// The header check: the first bytes of the file, up to the record's 15.
struct RecordRead {
  bool opened = false;         // false: no such file, an empty path, not a regular file, or
                               // its size cannot be had
  common::FileError error;     // why it was not opened ("it is a folder", ...), or why its
                               // record could not be read (then TooShort)
  long long fileSize = 0;      // the file's size at the check
  format::ParseResult parsed;  // TooShort when fewer than 15 bytes could be read
};
RecordRead readRecord(const std::string& path);
// The same for a slot of a source (not opened, with its problem, when the source cannot open it).
RecordRead readRecord(SlotSource& source, int slot);

// A slot's file read in pieces while it is sent: one window buffer, refilled from the file as
// the transfer moves on, so a file of any size costs the same memory. The file's size and
// modification time are taken when it is opened; a piece the file no longer holds, or a file
// that is not the same at the end, is reported as a change rather than sent half old and half
// new without a word. A system call that fails leaves its errno, and what failed, in error().
class StreamedFile {
 public:
  enum class Status {
    Ok,
    CannotOpen,  // the file cannot be opened again (or is no longer a regular file)
    NoMemory,    // no window buffer could be had
    ReadError,   // a read failed
    Changed,     // the file is shorter than it was, or changed since it was opened
  };
  static constexpr std::size_t kWindow = std::size_t{1} << 20;

  StreamedFile() = default;
  ~StreamedFile();
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  // Opens the file and allocates the window (the smaller of `maxWindow` and the file's size).
  Status open(const std::string& path, std::size_t maxWindow = kWindow);
  // The same for a slot of a source (a bundle's member), read through its reader, whose
  // unchanged() then decides checkUnchanged().
  Status open(SlotSource& source, int slot, std::size_t maxWindow = kWindow);
  long long size() const { return size_; }               // at open
  std::size_t windowSize() const { return window_; }     // the buffer open() asked for

  // The `length` bytes at `offset` (length <= windowSize(), within the size at open), or nullptr with
  // `status` set. Valid until the next call.
  const std::uint8_t* bytesAt(long long offset, std::size_t length, Status& status);

  // Ok when the file still has the size and modification time it had at open (for a reader:
  // when it says it is unchanged).
  Status checkUnchanged();

  // Why the last call gave CannotOpen, NoMemory or ReadError: the file, what failed and the
  // system's errno (for a reader: what it says).
  const common::FileError& error() const { return error_; }

 private:
  Status fail(Status status, int error, std::string detail = {});
  Status allocateWindow(std::size_t maxWindow);

  std::unique_ptr<SlotReader> reader_;
  std::string path_;
  common::FileError error_;
  int fd_ = -1;
  long long size_ = 0;
  long long mtimeNs_ = 0;
  std::size_t window_ = 0;
  std::uint8_t* buffer_ = nullptr;
  long long bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
};

}  // namespace vantor::download
