// A bundle whose open file cannot be examined (fstat fails) is refused with the system's
// reason, not taken for an empty file. The program replaces fstat, so it is a program of its
// own: calls on one file fail from a given call on, all others go to the C library.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "bundle/bundle_reader.h"
#include "tests/bundle/bundle_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

struct StatFault {
  bool armed = false;
  dev_t device = 0;
  ino_t inode = 0;
  int passes = 0;  // calls on the file that still succeed
};
StatFault g_fault;

}  // namespace

extern "C" int fstat(int fd, struct stat* info) noexcept {
  using Real = int (*)(int, struct stat*);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fstat"));
  const int result = real(fd, info);
  if (result == 0 && g_fault.armed && info->st_dev == g_fault.device && info->st_ino == g_fault.inode) {
    if (g_fault.passes > 0) {
      --g_fault.passes;
    } else {
      *info = {};
      errno = EIO;
      return -1;
    }
  }
  return result;
}

namespace vantor::bundle::testing {
namespace {

using ::testing::HasSubstr;

TEST(BundleExamine, AFileThatCannotBeExaminedIsRefusedWithTheReason) {
  test::TempDir dir;
  const std::string path = dir / "good.zip";
  makeBadBundle("good", dir.path(), path);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  ASSERT_GT(info.st_size, 0);
  // The input check's own fstat goes through; every later one on the file fails.
  g_fault = {true, info.st_dev, info.st_ino, 1};
  BundleCheck check;
  EXPECT_EQ(openBundle(path, &check), nullptr);
  g_fault.armed = false;
  EXPECT_EQ(check.failure().path, path);
  EXPECT_THAT(check.failure().reason(), HasSubstr(std::string("it cannot be examined: ") + std::strerror(EIO)));
}

}  // namespace
}  // namespace vantor::bundle::testing
