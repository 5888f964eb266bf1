#include "common/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>

#include "common/c_text.h"
#include "common/input_file.h"
#include "common/output_fault.h"

namespace vantor::common {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// A write at least this long that finds the buffer empty goes to the file as it is.
constexpr std::size_t kDirectWrite = 1 << 12;
constexpr int kMaxLinks = 40;
// Room for the dot, the letters and ".tmp" within a file name of at most 255 bytes.
constexpr std::size_t kMaxTempStem = 200;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters that differ from call to call and from process to process.
std::string uniqueLetters() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint64_t>(
                        std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull);
  x ^= x >> 31;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 29;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string letters(6, 'a');
  for (char& c : letters) {
    c = kLetters[x % 62];
    x /= 62;
  }
  return letters;
}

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

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Exclusive locks on folders, taken in name order and given up together.
class FolderLocks {
 public:
  explicit FolderLocks(const std::set<std::string>& folders) {
    for (const std::string& folder : folders) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;  // renaming there fails on its own
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      fds_.push_back(fd);
    }
  }
  ~FolderLocks() {
    for (const int fd : fds_) ::close(fd);  // closing gives the lock up
  }
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

 private:
  std::vector<int> fds_;
};

// The seam's state; one fault at a time.
struct FaultState {
  std::mutex mutex;
  bool active = false;
  std::uint64_t failAt = 0;
  int error = 0;
  std::uint64_t counted = 0;
  bool triggered = false;
};

FaultState& faultState() {
  static FaultState state;
  return state;
}

std::atomic<bool> g_faultActive{false};

}  // namespace

std::string resolveOutputTarget(const std::string& path) {
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return current;
    link.resize(static_cast<std::size_t>(n));
    current = link[0] == '/' ? link : folderOf(current) + "/" + link;
  }
  return current;
}

// --- TemporaryFile ---

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : final_(std::move(other.final_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      error_(other.error_) {
  other.temp_.clear();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    remove();
    final_ = std::move(other.final_);
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    error_ = other.error_;
    other.temp_.clear();
  }
  return *this;
}

bool TemporaryFile::create(const std::string& finalPath, int* fd) {
  remove();
  final_ = finalPath;
  target_ = resolveOutputTarget(finalPath);
  error_ = 0;
  if (fd != nullptr) *fd = -1;
  if (nameOf(target_).empty()) {  // "" or a folder's path: no file name to write under
    error_ = target_.empty() ? ENOENT : EISDIR;
    return false;
  }
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error_ = S_ISDIR(info.st_mode) ? EISDIR : EEXIST;
    return false;
  }
  std::string stem = nameOf(target_);
  if (stem.size() > kMaxTempStem) stem.resize(kMaxTempStem);
  const std::string folder = folderOf(target_);
  const std::string prefix = (target_.find('/') == std::string::npos ? std::string() : folder + "/") + "." + stem + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + uniqueLetters() + ".tmp";
    const int opened = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (opened >= 0) {
      temp_ = candidate;
      if (fd != nullptr) {
        *fd = opened;
      } else {
        ::close(opened);
      }
      return true;
    }
    if (errno != EEXIST) break;
  }
  error_ = errno != 0 ? errno : EIO;
  return false;
}

bool TemporaryFile::renameIntoPlace() {
  if (temp_.empty()) return false;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = errno;
    return false;
  }
  temp_.clear();
  return true;
}

void TemporaryFile::remove() {
  if (temp_.empty()) return;
  ::unlink(temp_.c_str());
  temp_.clear();
}

// --- OutputFile ---

bool OutputFile::create(const std::string& path) {
  discard();
  path_ = path;
  length_ = 0;
  error_ = 0;
  createFailed_ = false;
  finished_ = false;
  synced_ = false;
  if (!temp_.create(path, &fd_)) {
    createFailed_ = true;
    fail(temp_.error());
    return false;
  }
  buffer_.clear();
  return true;
}

void OutputFile::fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool OutputFile::flushBuffer() {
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
  const std::size_t allowed = g_faultActive.load() ? detail::allowedBytes(size, faultError) : size;
  const char* bytes = static_cast<const char*>(data);
  std::size_t left = allowed;
  if (buffer_.empty() && left >= kDirectWrite) {  // nothing to gain from copying it first
    int error = 0;
    if (!writeAll(fd_, bytes, left, error)) fail(error);
    left = 0;
  }
  if (left > 0 && buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
  while (left > 0) {
    if (buffer_.size() == kBufferSize && !flushBuffer()) return false;
    const std::size_t n = std::min(left, kBufferSize - buffer_.size());
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    bytes += n;
    left -= n;
  }
  if (error_ != 0) return false;
  length_ += allowed;
  if (faultError != 0) {
    flushBuffer();
    fail(faultError);
    return false;
  }
  return true;
}

int OutputFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (fd_ < 0 || finished_ || offset > length_ || length_ - offset < into.size()) return EINVAL;
  if (!flushBuffer()) return error_;
  const long long got = readUpTo(fd_, into.data(), into.size(), static_cast<long long>(offset));
  if (got < 0) return errno;
  return static_cast<std::size_t>(got) == into.size() ? 0 : EIO;
}

bool OutputFile::writeZeros(std::size_t count) {
  static const char zeros[512] = {};
  while (count > 0) {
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
  if (offset > length_ || size > length_ - offset) {
    fail(EINVAL);
    return false;
  }
  if (!flushBuffer()) return false;
  int faultError = 0;
  if (g_faultActive.load()) size = detail::allowedBytes(size, faultError);
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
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
  if (finished_) return error_ == 0;
  if (fd_ < 0) return false;
  flushBuffer();
  if (sync && error_ == 0) {
    if (::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
    synced_ = true;
  }
  if (::close(fd_) != 0 && errno != EINTR) fail(errno);
  fd_ = -1;
  finished_ = true;
  std::vector<char>().swap(buffer_);  // a finished file may wait a while for its commit
  return error_ == 0;
}

bool OutputFile::renameLocked() {
  if (!synced_) {
    const int fd = ::open(temp_.path().c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL)) fail(errno);
    if (fd >= 0) ::close(fd);
    synced_ = error_ == 0;
    if (error_ != 0) {
      temp_.remove();
      return false;
    }
  }
  if (!temp_.renameIntoPlace()) {
    fail(temp_.error());
    temp_.remove();
    return false;
  }
  return true;
}

bool OutputFile::commit() { return commitAll({this}); }

bool OutputFile::commitAll(std::initializer_list<OutputFile*> files) {
  bool ok = true;
  for (OutputFile* file : files) {
    if (!file->finish()) ok = false;
  }
  if (!ok) {
    for (OutputFile* file : files) file->discard();
    return false;
  }
  std::set<std::string> folders;
  for (OutputFile* file : files) folders.insert(folderOf(file->temp_.target()));
  {
    const FolderLocks locks(folders);
    for (OutputFile* file : files) {
      if (!file->renameLocked()) ok = false;
    }
  }
  for (const std::string& folder : folders) syncFolder(folder);
  return ok;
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
  if (createFailed_) return createFailure(path_, error_);
  return FileError::ofErrno(path_, error_ != 0 ? error_ : EIO);
}

std::string OutputFile::failureText() const {
  return std::string(createFailed_ ? "Could not create \"" : "Could not write \"") + path_ + "\": " + failure().reason();
}

bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* failure) {
  OutputFile file;
  if (file.create(path) && file.write(bytes) && file.commit()) return true;
  if (failure != nullptr) *failure = file.failureText();
  return false;
}

// --- the fault seam ---

ScopedWriteFault::ScopedWriteFault(std::uint64_t failAt, int error) {
  FaultState& s = faultState();
  const std::lock_guard lock(s.mutex);
  s.active = true;
  s.failAt = failAt;
  s.error = error;
  s.counted = 0;
  s.triggered = false;
  g_faultActive = true;
}

ScopedWriteFault::~ScopedWriteFault() {
  FaultState& s = faultState();
  const std::lock_guard lock(s.mutex);
  s.active = false;
  g_faultActive = false;
}

std::uint64_t ScopedWriteFault::bytesWritten() const {
  FaultState& s = faultState();
  const std::lock_guard lock(s.mutex);
  return s.counted;
}

bool ScopedWriteFault::triggered() const {
  FaultState& s = faultState();
  const std::lock_guard lock(s.mutex);
  return s.triggered;
}

namespace detail {

std::size_t allowedBytes(std::size_t size, int& error) {
  FaultState& s = faultState();
  const std::lock_guard lock(s.mutex);
  error = 0;
  if (!s.active) return size;
  const std::uint64_t before = s.counted;
  s.counted += size;
  if (s.triggered) {
    error = s.error;
    return 0;
  }
  if (s.failAt >= before + size) return size;
  s.triggered = true;
  error = s.error;
  return static_cast<std::size_t>(s.failAt - before);
}

}  // namespace detail

}  // namespace vantor::common
