#include "download/slot_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

namespace vantor::download {
namespace {

// Opens an existing regular file for reading; -1 otherwise (a folder counts as not openable).
int openRegular(const std::string& path) {
  if (path.empty()) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads up to `size` bytes; the count read, or -1 on a read failure.
long long readUpTo(int fd, std::uint8_t* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

}  // namespace

RecordRead readRecord(const std::string& path) {
  RecordRead result;
  const int fd = openRegular(path);
  if (fd < 0) return result;
  result.opened = true;
  struct stat st{};
  if (::fstat(fd, &st) == 0) result.fileSize = static_cast<long long>(st.st_size);
  std::uint8_t record[format::kRecordSize] = {};
  const long long n = readUpTo(fd, record, sizeof record);
  ::close(fd);
  result.parsed = format::parseHeader(record, n < 0 ? 0 : static_cast<std::size_t>(n));
  return result;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void FileBytes::reset() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

bool FileBytes::allocate(std::size_t size) {
  reset();
  if (size == 0) return true;
  // An anonymous mapping: refused, like any allocation, when the system cannot commit that much.
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return false;
  // Files run to many megabytes: large pages spare the reading tens of thousands of page faults.
  if (size >= kLargePage) ::madvise(data, size, MADV_HUGEPAGE);
  data_ = static_cast<std::uint8_t*>(data);
  size_ = size;
  return true;
}

WholeFile readWholeFile(const std::string& path) {
  WholeFile result;
  const int fd = openRegular(path);
  if (fd < 0) return result;
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    result.status = WholeFile::Status::ReadError;
    return result;
  }
  result.fileSize = static_cast<long long>(st.st_size);
  const auto size = static_cast<std::size_t>(st.st_size);
  if (!result.bytes.allocate(size)) {
    ::close(fd);
    result.status = WholeFile::Status::NoMemory;
    return result;
  }
  const long long n = readUpTo(fd, result.bytes.data(), size);
  ::close(fd);
  if (n < 0) {
    result.bytes.reset();
    result.status = WholeFile::Status::ReadError;
    return result;
  }
  result.length = static_cast<std::size_t>(n);
  result.status = WholeFile::Status::Ok;
  return result;
}

}  // namespace vantor::download
