#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_error.h"

namespace vantor::common {
namespace {

std::string kindProblem(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a named pipe (FIFO), not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

}  // namespace

std::string inputFileProblem(const std::string& path) {
  if (path.empty()) return "no file name";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  return kindProblem(info.st_mode);
}

int openInputFile(const std::string& path, std::string* reason) {
  std::string problem = inputFileProblem(path);
  int fd = -1;
  if (problem.empty()) {
    // Not blocking, in case the path has become a FIFO since it was looked at.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) {
      problem = std::strerror(errno);
    } else if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      problem = kindProblem(info.st_mode);
      if (problem.empty()) problem = std::strerror(errno);
      ::close(fd);
      fd = -1;
    } else {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
  }
  if (reason != nullptr) *reason = problem;
  return fd;
}

bool readInputFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* reason) {
  const int fd = openInputFile(path, reason);
  if (fd < 0) return false;
  bytes.clear();
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (reason != nullptr) *reason = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return true;
}

std::string inputFileMessage(const std::string& path, const std::string& reason) {
  return FileError::because(path, reason).message();
}

}  // namespace vantor::common
