// A line file has one writer: another process that opens it while it is open is refused by
// name at once, and touches nothing of what the first writer wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/line_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace vantor::common {
namespace {

struct OpenResult {
  bool opened = false;
  std::string error;
};

// Opens `path` in a child process and reports what its open did; the child writes a line
// when its open succeeds, and ends (closing the file) right after.
OpenResult openInAnotherProcess(const std::string& path, LineFile::Start start) {
  int out[2];
  if (::pipe(out) != 0) return {false, "no pipe"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    LineFile file;
    std::string error;
    const bool opened = file.open(path, start, error);
    if (opened) file.append("other", error);
    const std::string report = (opened ? "1" : "0") + error;
    (void)!::write(out[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (report.empty()) return {false, "the child said nothing"};
  return {report[0] == '1', report.substr(1)};
}

TEST(LineFile, AnotherWriterIsRefusedByNameAndTheFirstWritersLinesStayWhole) {
  test::TempDir dir;
  const std::string path = dir / "log.jsonl";
  {
    LineFile first;
    std::string error;
    ASSERT_TRUE(first.open(path, LineFile::Start::Append, error)) << error;
    ASSERT_TRUE(first.append("one", error)) << error;
    for (const auto start : {LineFile::Start::Empty, LineFile::Start::Append}) {
      const OpenResult other = openInAnotherProcess(path, start);
      EXPECT_FALSE(other.opened);
      EXPECT_EQ(other.error, path + " is in use by another process");
    }
    ASSERT_TRUE(first.append("two", error)) << error;
    EXPECT_EQ(test::readText(path), "one\ntwo\n") << "the refused writer emptied or wrote the file";
  }
  // Closed: the lock went with it, and the next writer appends.
  const OpenResult next = openInAnotherProcess(path, LineFile::Start::Append);
  EXPECT_TRUE(next.opened) << next.error;
  EXPECT_EQ(test::readText(path), "one\ntwo\nother\n");
}

}  // namespace
}  // namespace vantor::common
