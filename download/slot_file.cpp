/*
 * Reads a slot's download file, from disk or from a slot source. readRecord takes the first
 * header-sized bytes for the header check. StreamedFile::open records the size, and for a loose
 * file also the modification time. bytesAt then refills one anonymous-mapped window whenever a
 * request falls outside the bytes it holds, and checkUnchanged compares against what open
 * recorded. Every failure lands in the shared error_ field.
 */
#include "download/slot_file.h"

#include "common/input_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vantor::download {

// An empty path gives a result that is not opened and carries no error. A failed read still
// parses, from zero bytes, so parsed always holds an outcome.
RecordRead readRecord(const std::string& path) {
  RecordRead result;
  if (path.empty()) return result;
  const int fd = common::openInputFile(path, &result.error);
  if (fd < 0) return result;
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    result.error = common::FileError::ofErrno(path, errno, "its size cannot be had");
    ::close(fd);
    return result;
  }
  result.opened = true;
  result.fileSize = static_cast<long long>(st.st_size);
  std::uint8_t record[format::kRecordSize] = {};
  const long long n = common::readUpTo(fd, record, sizeof record);
  if (n < 0) result.error = common::FileError::ofErrno(path, errno);
  ::close(fd);
  result.parsed = format::parseHeader(record, n < 0 ? 0 : static_cast<std::size_t>(n));
  return result;
}

// The reader lives only for this call, and its error carries no path, only what the source says.
RecordRead readRecord(SlotSource& source, int slot) {
  RecordRead result;
  std::string problem;
  const std::unique_ptr<SlotReader> reader = source.open(slot, problem);
  if (!reader) {
    result.error = common::FileError::because({}, problem);
    return result;
  }
  result.opened = true;
  result.fileSize = reader->size();
  std::uint8_t record[format::kRecordSize] = {};
  const long long n = reader->readAt(0, record, sizeof record);
  if (n < 0) result.error = common::FileError::because({}, reader->problem());
  result.parsed = format::parseHeader(record, n < 0 ? 0 : static_cast<std::size_t>(n));
  return result;
}

namespace {

// Folds the modification time into nanoseconds so that one comparison catches any change: 2 s and
// 5 ns give 2000000005.
long long modificationNs(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

StreamedFile::~StreamedFile() {
  if (buffer_ != nullptr) ::munmap(buffer_, window_);
  if (fd_ >= 0) ::close(fd_);
}

// Returns the status it is given, so a caller can record errno and return in one statement.
StreamedFile::Status StreamedFile::fail(Status status, int error, std::string detail) {
  error_ = common::FileError::ofErrno(path_, error, std::move(detail));
  return status;
}

StreamedFile::Status StreamedFile::open(const std::string& path, std::size_t maxWindow) {
  path_ = path;
  fd_ = common::openInputFile(path, &error_);
  if (fd_ < 0) return Status::CannotOpen;
  struct stat st{};
  // On this failure fd_ stays open, and the destructor closes it.
  if (::fstat(fd_, &st) != 0) return fail(Status::ReadError, errno, "its size cannot be had");
  size_ = static_cast<long long>(st.st_size);
  mtimeNs_ = modificationNs(st);
  return allocateWindow(maxWindow);
}

StreamedFile::Status StreamedFile::open(SlotSource& source, int slot, std::size_t maxWindow) {
  std::string problem;
  reader_ = source.open(slot, problem);
  if (!reader_) {
    error_ = common::FileError::because(path_, problem);
    return Status::CannotOpen;
  }
  size_ = reader_->size();
  return allocateWindow(maxWindow);
}

StreamedFile::Status StreamedFile::allocateWindow(std::size_t maxWindow) {
  // The window is never larger than the file: a 14000-byte file with the 1 MiB default gets a
  // 14000-byte buffer. An empty file gets none and leaves buffer_ null.
  window_ = static_cast<std::size_t>(std::min<unsigned long long>(static_cast<unsigned long long>(size_), maxWindow));
  if (window_ == 0) return Status::Ok;
  // An anonymous mapping: refused, like any allocation, when the system cannot commit it.
  void* data = ::mmap(nullptr, window_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return fail(Status::NoMemory, errno);
  buffer_ = static_cast<std::uint8_t*>(data);
  return Status::Ok;
}

const std::uint8_t* StreamedFile::bytesAt(long long offset, std::size_t length, Status& status) {
  status = Status::Ok;
  // A zero-length request always succeeds with a non-null pointer, even when no window was
  // allocated.
  if (length == 0) return buffer_ != nullptr ? buffer_ : reinterpret_cast<const std::uint8_t*>("");
  // A request past the size seen at open, or larger than the window, cannot come from one fill and
  // is reported as a change.
  if (offset < 0 || length > window_ || offset + static_cast<long long>(length) > size_) {
    status = Status::Changed;
    return nullptr;
  }
  // True only when the whole request lies inside the bytes the last fill brought. Because
  // bufferLength_ starts at 0, the first non-empty request always reads.
  const bool inWindow = offset >= bufferStart_ &&
                        offset + static_cast<long long>(length) <= bufferStart_ + static_cast<long long>(bufferLength_);
  if (!inWindow) {
    // A refill starts at the requested offset and takes a full window or what is left of the file:
    // with a 3 MiB file and a 1 MiB window, offset 2.5 MiB reads 0.5 MiB.
    const auto want = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(window_), size_ - offset));
    const long long read = reader_ ? reader_->readAt(offset, buffer_, want) : common::readUpTo(fd_, buffer_, want, offset);
    if (read < 0) {
      // Emptying the buffer makes the next call read again rather than serve stale bytes.
      bufferLength_ = 0;
      if (reader_) {
        error_ = common::FileError::because(path_, reader_->problem());
        status = Status::ReadError;
      } else {
        status = fail(Status::ReadError, errno, "reading at byte " + std::to_string(offset));
      }
      return nullptr;
    }
    const auto done = static_cast<std::size_t>(read);  // less: the file ends before it did at open
    bufferStart_ = offset;
    bufferLength_ = done;
    if (done < length) {
      status = Status::Changed;
      return nullptr;
    }
  }
  // This points into the shared buffer, so the next refill overwrites what it shows.
  return buffer_ + (offset - bufferStart_);
}

StreamedFile::Status StreamedFile::checkUnchanged() {
  if (reader_) return reader_->unchanged() ? Status::Ok : Status::Changed;
  struct stat st{};
  if (fd_ < 0) return fail(Status::ReadError, EBADF);
  if (::fstat(fd_, &st) != 0) return fail(Status::ReadError, errno, "its size cannot be had");
  // A difference in either the size or the nanosecond modification time counts as a change.
  if (static_cast<long long>(st.st_size) != size_ || modificationNs(st) != mtimeNs_) return Status::Changed;
  return Status::Ok;
}

}  // namespace vantor::download
