/*
 * Opens inputs only after checking that they are regular files, and reads them whole; each refusal
 * or failure leaves a message that names the path.
 */
#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantor::common {

int openRegularFile(const std::string& path, std::string& error) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file");
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Blocking mode was restored just above once the type check passed, so the caller's reads wait
  // for data as usual.
  return fd;
}

bool readRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  const int fd = openRegularFile(path, error);
  if (fd < 0) return false;
  // `bytes` stays untouched when the open fails; a later read error leaves it holding whatever was
  // read before.
  bytes.clear();
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return true;
}

}  // namespace vantor::common
