// Committing outputs: each finished file synced and renamed onto its final name while the
// folders are locked against our other jobs, then the folders synced (output_file.h).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <vector>

#include "common/output_file.h"
#include "common/output_paths.h"

namespace vantor::common {
namespace {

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

}  // namespace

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
  for (OutputFile* file : files) folders.insert(detail::folderOf(file->temp_.target()));
  {
    const FolderLocks locks(folders);
    for (OutputFile* file : files) {
      if (!file->renameLocked()) ok = false;
    }
  }
  for (const std::string& folder : folders) syncFolder(folder);
  return ok;
}

}  // namespace vantor::common
