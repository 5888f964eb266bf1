#include "common/line_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantor::common {
namespace {

// What a file that is not a regular one is, for the refusal.
const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

std::string notRegular(const std::string& path, mode_t mode) {
  return path + " is " + kindOf(mode) + ", not a regular file";
}

}  // namespace

LineFile::~LineFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LineFile::open(const std::string& path, Start start, std::string& error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_ = path;
  // O_NONBLOCK: a FIFO nobody reads is refused at once (ENXIO) instead of waiting for a reader.
  // Nothing is emptied before the file is known to be a regular one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int reason = errno;
    struct stat st {};
    if ((reason == ENXIO || reason == EISDIR || reason == ENODEV) && ::stat(path.c_str(), &st) == 0) {
      error = notRegular(path, st.st_mode);
    } else {
      error = path + ": " + std::strerror(reason);
    }
    return false;
  }
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    error = known ? notRegular(path, st.st_mode) : path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // One writer at a time: a second one would interleave its lines with ours, and a rollback of
  // either would cut the other's finished line. Never waited for.
  int locked = 0;
  while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    error = errno == EWOULDBLOCK ? path + " is in use by another process" : path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (start == Start::Empty && ::ftruncate(fd, 0) != 0) {
    error = path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool LineFile::append(const std::string& line, std::string& error, bool sync) {
  if (fd_ < 0) {
    error = path_ + ": not open";
    return false;
  }
  struct stat before {};
  if (::fstat(fd_, &before) != 0) {
    error = path_ + ": " + std::strerror(errno);
    return false;
  }
  const std::string whole = line + "\n";
  std::size_t done = 0;
  int reason = 0;
  while (done < whole.size()) {
    // One write of the whole line; only a short one (a disk that fills) leads to another, which
    // then says why the rest cannot go.
    const ssize_t n = ::write(fd_, whole.data() + done, whole.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (reason == 0 && sync && ::fdatasync(fd_) != 0) reason = errno;
  if (reason == 0) return true;
  error = path_ + ": " + std::strerror(reason);
  if (::ftruncate(fd_, before.st_size) != 0) {
    error += "; the part of the line written could not be taken back: " + std::string(std::strerror(errno));
  }
  return false;
}

}  // namespace vantor::common
