// Reserving the temporary beside an output's final name, and finding that final name through
// symbolic links (output_file.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "common/output_file.h"
#include "common/output_paths.h"

namespace vantor::common {

namespace detail {

// The folder part of a path: "." when there is no slash, "/" for a name straight under the root,
// and "out" for "out/a.bin".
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

}  // namespace detail

namespace {

using detail::folderOf;
using detail::nameOf;

// At most 40 links are followed; a longer chain yields the path reached after the 40th.
constexpr int kMaxLinks = 40;
// Room for the dot, the letters and ".tmp" within a file name of at most 255 bytes.
constexpr std::size_t kMaxTempStem = 200;

// Six letters that differ from call to call and from process to process.
std::string uniqueLetters() {
  // Mixes the process id, the clock and a per-process counter, then spreads the bits with shifts
  // and a multiplication; the counter keeps apart two calls made in one clock tick.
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
    // Each letter takes the next base-62 digit of x.
    c = kLetters[x % 62];
    x /= 62;
  }
  return letters;
}

}  // namespace

std::string resolveOutputTarget(const std::string& path) {
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat info {};
    // A path that cannot be read (an absent file, say) or that is not a link is the answer, so a
    // link to a file not yet made resolves to that file's path.
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    // A link whose size reads as 0 gets room for 255 bytes; a reading that fills the whole buffer
    // may be cut off, so it ends the walk.
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return current;
    link.resize(static_cast<std::size_t>(n));
    // A relative link is taken from the link's own folder: "out/cur" pointing to "v2/a.bin"
    // becomes "out/v2/a.bin".
    current = link[0] == '/' ? link : folderOf(current) + "/" + link;
  }
  return current;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : final_(std::move(other.final_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      error_(other.error_) {
  // Clearing temp_ keeps the moved-from object from unlinking a file it no longer owns.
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
  // Any earlier temporary of this object is unlinked first.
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
  // Target "out/a.bin" gives names like "out/.a.bin.Xy3k9Q.tmp", and target "a.bin" gives
  // ".a.bin.Xy3k9Q.tmp": hidden, and in the target's folder, so the rename stays on one file
  // system.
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
    // Only a name already taken is tried again, up to 100 times; any other failure ends the
    // attempts with its errno.
    if (errno != EEXIST) break;
  }
  error_ = errno != 0 ? errno : EIO;
  return false;
}

bool TemporaryFile::renameIntoPlace() {
  if (temp_.empty()) return false;
  // The rename replaces the resolved target, so a symbolic link at the final name stays and the
  // file it points to is replaced.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = errno;
    return false;
  }
  // Cleared so that a later remove() does not unlink the file now under the final name.
  temp_.clear();
  return true;
}

void TemporaryFile::remove() {
  if (temp_.empty()) return;
  ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace vantor::common
