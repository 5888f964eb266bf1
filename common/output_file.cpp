// Writing an output under its temporary (output_file.h). The temporary is reserved in
// temporary_file.cpp, renamed into place in output_commit.cpp; the test seam is output_fault.cpp.
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/c_text.h"
#include "common/input_file.h"
#include "common/output_fault.h"

namespace vantor::common {
namespace {

// The buffer never grows past this: write flushes it when full before adding more.
constexpr std::size_t kBufferSize = 1 << 16;
// A write at least this long that finds the buffer empty goes to the file as it is.
constexpr std::size_t kDirectWrite = 1 << 12;

// Loops over short writes; a write returning 0 counts as EIO so the loop cannot spin.
bool writeAll(int fd, const char* data, std::size_t size, int& error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool OutputFile::create(const std::string& path) {
  // Removes any temporary left by an earlier create on this object, so one OutputFile can be
  // reused.
  discard();
  path_ = path;
  length_ = 0;
  error_ = 0;
  createFailed_ = false;
  finished_ = false;
  synced_ = false;
  // The temporary is reserved beside path and its descriptor goes to fd_; the final name is left
  // alone until commit.
  if (!temp_.create(path, &fd_)) {
    createFailed_ = true;
    fail(temp_.error());
    return false;
  }
  buffer_.clear();
  return true;
}

void OutputFile::fail(int error) {
  // Only the first error is kept, and an error of 0 is kept as EIO so a failure is never recorded
  // as none.
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool OutputFile::flushBuffer() {
  // An empty buffer still reports an earlier error, so the result is the file's state.
  if (buffer_.empty()) return error_ == 0;
  int error = 0;
  if (!writeAll(fd_, buffer_.data(), buffer_.size(), error)) fail(error);
  buffer_.clear();
  return error_ == 0;
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (fd_ < 0 || error_ != 0 || finished_) return false;
  if (size == 0) return true;
  int faultError = 0;
  // With a fault active only the allowed bytes go in, and the fault's error is set after them.
  const std::size_t allowed = detail::writeFaultActive() ? detail::allowedBytes(size, faultError) : size;
  const char* bytes = static_cast<const char*>(data);
  std::size_t left = allowed;
  if (buffer_.empty() && left >= kDirectWrite) {  // nothing to gain from copying it first
    int error = 0;
    if (!writeAll(fd_, bytes, left, error)) fail(error);
    left = 0;
  }
  if (left > 0 && buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
  while (left > 0) {
    // A failed flush ends the call before length_ counts anything.
    if (buffer_.size() == kBufferSize && !flushBuffer()) return false;
    const std::size_t n = std::min(left, kBufferSize - buffer_.size());
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    bytes += n;
    left -= n;
  }
  // Catches a failed direct write before length_ counts it.
  if (error_ != 0) return false;
  // length_ counts bytes accepted, buffered or written. With 3000 buffered, a 5000-byte write is
  // copied into the buffer rather than written direct, and length_ grows by 5000.
  length_ += allowed;
  if (faultError != 0) {
    // The allowed bytes are flushed so the file holds just what the fault let through, as a full
    // disk would leave it.
    flushBuffer();
    fail(faultError);
    return false;
  }
  return true;
}

int OutputFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  // Only bytes already accepted can be read back: offset 10 with 4 bytes needs length_ of at least
  // 14. The subtraction runs only once offset <= length_ holds, so it cannot wrap.
  if (fd_ < 0 || finished_ || offset > length_ || length_ - offset < into.size()) return EINVAL;
  // Flushed so that pread sees the bytes still buffered.
  if (!flushBuffer()) return error_;
  const long long got = readUpTo(fd_, into.data(), into.size(), static_cast<long long>(offset));
  if (got < 0) return errno;
  // A short read means the file holds less than length_ says, given as EIO.
  return static_cast<std::size_t>(got) == into.size() ? 0 : EIO;
}

bool OutputFile::writeZeros(std::size_t count) {
  static const char zeros[512] = {};
  while (count > 0) {
    // Goes through write 512 bytes at a time, so buffering, length_ and the fault seam treat the
    // zeros as any other bytes.
    const std::size_t n = count < sizeof zeros ? count : sizeof zeros;
    if (!write(zeros, n)) return false;
    count -= n;
  }
  return true;
}

bool OutputFile::writeText(const std::string& text) {
  const std::string bytes = TextModeBytes(text);
  return write(bytes.data(), bytes.size());
}

bool OutputFile::overwrite(std::uint64_t offset, const void* data, std::size_t size) {
  if (fd_ < 0 || error_ != 0 || finished_) return false;
  // Written as a subtraction so a huge size cannot overflow. An overwrite may not extend the file.
  if (offset > length_ || size > length_ - offset) {
    fail(EINVAL);
    return false;
  }
  // Flushed first so that no later flush of buffered bytes lands over what pwrite puts there.
  if (!flushBuffer()) return false;
  int faultError = 0;
  if (detail::writeFaultActive()) size = detail::allowedBytes(size, faultError);
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // pwrite leaves the descriptor's position alone, so later appends still go to the end.
    const ssize_t n = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(n < 0 ? errno : EIO);
      return false;
    }
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  if (faultError != 0) fail(faultError);
  return error_ == 0;
}

bool OutputFile::finish(bool sync) {
  // A second finish repeats the first one's outcome.
  if (finished_) return error_ == 0;
  if (fd_ < 0) return false;
  flushBuffer();
  if (sync && error_ == 0) {
    if (::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
    // Tells renameLocked that the fsync was done, so commit does not sync again.
    synced_ = true;
  }
  if (::close(fd_) != 0 && errno != EINTR) fail(errno);
  fd_ = -1;
  finished_ = true;
  std::vector<char>().swap(buffer_);  // a finished file may wait a while for its commit
  return error_ == 0;
}

void OutputFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  buffer_.clear();
  temp_.remove();
}

namespace {

// Why a temporary could not be made beside `path`: a folder or something else that is no
// regular file under the name is said in words.
FileError createFailure(const std::string& path, int error) {
  if (error == EISDIR) return FileError::because(path, "it is a folder");
  if (error == EEXIST) return FileError::because(path, "it is not a regular file");
  return FileError::ofErrno(path, error != 0 ? error : EIO);
}

}  // namespace

std::string createFailureText(const std::string& path, int error) {
  return "Could not create \"" + path + "\": " + createFailure(path, error).reason();
}

FileError OutputFile::failure() const {
  // A failed create is told in words for a folder or something that is not a regular file; later
  // failures give the system's reason.
  if (createFailed_) return createFailure(path_, error_);
  return FileError::ofErrno(path_, error_ != 0 ? error_ : EIO);
}

std::string OutputFile::failureText() const {
  return std::string(createFailed_ ? "Could not create \"" : "Could not write \"") + path_ + "\": " + failure().reason();
}

bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* failure) {
  OutputFile file;
  // failureText says "Could not create" only when create failed, and "Could not write" for a write
  // or commit that failed.
  if (file.create(path) && file.write(bytes) && file.commit()) return true;
  if (failure != nullptr) *failure = file.failureText();
  return false;
}

}  // namespace vantor::common
