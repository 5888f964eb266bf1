#include "sim/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace vantor::sim {

FolderLock::FolderLock(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    problem_ = "cannot open " + folder + ": " + std::strerror(errno);
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) {
      problem_ = "cannot lock " + folder + ": " + std::strerror(error);
      return;
    }
    // The one serving it says who it is in its ready file (read only: nothing is touched).
    std::string pid;
    std::ifstream ready(folder + "/ready");
    std::getline(ready, pid);
    problem_ = folder + " is in use by another simulator" + (pid.empty() ? "" : " (process " + pid + ")");
    return;
  }
  fd_ = fd;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vantor::sim
