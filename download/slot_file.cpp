#include "download/slot_file.h"

#include "common/input_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vantor::download {
namespace {

// Opens an existing regular file for reading; -1 otherwise (a folder, a FIFO or a device counts
// as not openable, and is never waited for).
int openRegular(const std::string& path, std::string* problem = nullptr) {
  if (path.empty()) return -1;
  common::FileError error;
  const int fd = common::openInputFile(path, &error);
  if (problem != nullptr) *problem = error.reason();
  return fd;
}

}  // namespace

RecordRead readRecord(const std::string& path) {
  RecordRead result;
  const int fd = openRegular(path, &result.problem);
  if (fd < 0) return result;
  result.opened = true;
  struct stat st{};
  if (::fstat(fd, &st) == 0) result.fileSize = static_cast<long long>(st.st_size);
  std::uint8_t record[format::kRecordSize] = {};
  const long long n = common::readUpTo(fd, record, sizeof record);
  ::close(fd);
  result.parsed = format::parseHeader(record, n < 0 ? 0 : static_cast<std::size_t>(n));
  return result;
}

namespace {

long long modificationNs(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

StreamedFile::~StreamedFile() {
  if (buffer_ != nullptr) ::munmap(buffer_, window_);
  if (fd_ >= 0) ::close(fd_);
}

StreamedFile::Status StreamedFile::open(const std::string& path, std::size_t maxWindow) {
  fd_ = openRegular(path);
  if (fd_ < 0) return Status::CannotOpen;
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return Status::ReadError;
  size_ = static_cast<long long>(st.st_size);
  mtimeNs_ = modificationNs(st);
  window_ = static_cast<std::size_t>(std::min<unsigned long long>(static_cast<unsigned long long>(size_), maxWindow));
  if (window_ == 0) return Status::Ok;
  // An anonymous mapping: refused, like any allocation, when the system cannot commit it.
  void* data = ::mmap(nullptr, window_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return Status::NoMemory;
  buffer_ = static_cast<std::uint8_t*>(data);
  return Status::Ok;
}

const std::uint8_t* StreamedFile::bytesAt(long long offset, std::size_t length, Status& status) {
  status = Status::Ok;
  if (length == 0) return buffer_ != nullptr ? buffer_ : reinterpret_cast<const std::uint8_t*>("");
  if (offset < 0 || length > window_ || offset + static_cast<long long>(length) > size_) {
    status = Status::Changed;
    return nullptr;
  }
  const bool inWindow = offset >= bufferStart_ &&
                        offset + static_cast<long long>(length) <= bufferStart_ + static_cast<long long>(bufferLength_);
  if (!inWindow) {
    const auto want = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(window_), size_ - offset));
    const long long read = common::readUpTo(fd_, buffer_, want, offset);
    if (read < 0) {
      bufferLength_ = 0;
      status = Status::ReadError;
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
  return buffer_ + (offset - bufferStart_);
}

StreamedFile::Status StreamedFile::checkUnchanged() const {
  struct stat st{};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return Status::ReadError;
  if (static_cast<long long>(st.st_size) != size_ || modificationNs(st) != mtimeNs_) return Status::Changed;
  return Status::Ok;
}

}  // namespace vantor::download
