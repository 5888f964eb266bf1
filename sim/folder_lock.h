// The simulator's hold on its folder: one simulator serves a folder at a time. The folder itself
// is locked (flock) for as long as the simulator runs, so a second one on the same folder is
// refused before it touches anything there (its journal, sockets, serial and flash model stay
// the first one's). The lock goes with the process, however it ends.
#pragma once

#include <string>

namespace vantor::sim {

class FolderLock {
 public:
  // Takes the lock on `folder`; held() tells whether it was had, problem() why not.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::string& problem() const { return problem_; }

 private:
  int fd_ = -1;
  std::string problem_;
};

}  // namespace vantor::sim
