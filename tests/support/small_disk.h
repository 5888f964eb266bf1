// A small file system of a test's own (a tmpfs of a few pages), to fill up or to make read-only:
// a full disk or a read-only medium with the system's own errors ("No space left on device",
// "Read-only file system"). Mounting needs the right to (root or CAP_SYS_ADMIN): available() is
// false otherwise, and the test skips. The mount is made in a mount namespace of the test
// process when it can be, so it goes with the process, and is taken down by the destructor.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/temp_dir.h"

namespace vantor::test {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes = 64 * 1024);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool available() const { return mounted_; }
  const std::string& problem() const { return problem_; }
  std::string file(const std::string& name) const { return mountPoint_ + "/" + name; }
  const std::string& path() const { return mountPoint_; }

  // Fills it: afterwards no further byte can be had beyond the pages files already hold.
  void fill();
  // Makes it read-only; false when that cannot be done.
  bool makeReadOnly();

 private:
  TempDir dir_;
  std::string mountPoint_;
  bool mounted_ = false;
  std::string problem_;
};

}  // namespace vantor::test
