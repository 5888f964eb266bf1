/*
 * Checks that a path names a regular file before anything opens it. It then opens the file
 * non-blocking, checks the opened descriptor again with fstat, and clears O_NONBLOCK before
 * handing the descriptor back. inputFileLength and readInputFile both go through openInputFile, so
 * they refuse the same kinds of file with the same words. readUpTo is the shared loop that reads
 * until a count is reached or the file ends; OutputFile::readAt uses it too.
 */
#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantor::common {
namespace {

// Empty for a regular file, which FileError::because takes as nothing failed; otherwise the words
// for the kind found.
std::string kindProblem(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a named pipe (FIFO), not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

}  // namespace

FileError inputFileProblem(const std::string& path) {
  if (path.empty()) return FileError::because(path, "no file name");
  struct stat info {};
  // stat follows links, so a link to a regular file passes, and a missing path gives the system's
  // reason.
  if (::stat(path.c_str(), &info) != 0) return FileError::ofErrno(path, errno);
  return FileError::because(path, kindProblem(info.st_mode));
}

int openInputFile(const std::string& path, FileError* error, std::uint64_t* length) {
  FileError problem = inputFileProblem(path);
  int fd = -1;
  if (!problem.failed()) {
    // Not blocking, in case the path has become a FIFO since it was looked at.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) {
      problem = FileError::ofErrno(path, errno);
    } else if (::fstat(fd, &info) != 0) {
      problem = FileError::ofErrno(path, errno, "cannot be examined");
    } else if (!S_ISREG(info.st_mode)) {
      problem = FileError::because(path, kindProblem(info.st_mode));
    } else {
      ::fcntl(fd, F_SETFL, 0);  // O_NONBLOCK off: it is the only status flag set above
      if (length != nullptr) *length = static_cast<std::uint64_t>(info.st_size);
    }
    // Any failure after the open closes the descriptor, so the caller gets either -1 or an open
    // regular file.
    if (fd >= 0 && problem.failed()) {
      ::close(fd);
      fd = -1;
    }
  }
  // Written on success too, then saying nothing failed.
  if (error != nullptr) *error = problem;
  return fd;
}

std::optional<std::uint64_t> inputFileLength(const std::string& path, FileError& error) {
  std::uint64_t length = 0;
  const int fd = openInputFile(path, &error, &length);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return length;
}

// A negative offset reads from the descriptor's position. Otherwise pread starts at offset plus
// what is already in: offset 100 with 40 bytes done reads from 140. A count below size means the
// file ended.
long long readUpTo(int fd, void* buffer, std::size_t size, long long offset) {
  auto* into = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = offset < 0 ? ::read(fd, into + done, size - done)
                                 : ::pread(fd, into + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

bool readInputFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileError* error) {
  const int fd = openInputFile(path, error);
  if (fd < 0) return false;
  bytes.clear();
  // The whole file is gathered 64 KiB at a time, until readUpTo returns 0 at its end.
  std::uint8_t buffer[65536];
  for (;;) {
    const long long n = readUpTo(fd, buffer, sizeof buffer);
    if (n < 0) {
      // errno still holds the failing read's reason, since nothing has run since readUpTo
      // returned.
      if (error != nullptr) *error = FileError::ofErrno(path, errno);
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
