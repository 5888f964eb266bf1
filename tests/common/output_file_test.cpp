// The one writer of generated files: a temporary beside the final name, renamed into place when
// complete; the fault seam the job tests stop writers with; the input and path rules.
#include "common/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/input_file.h"
#include "common/job_paths.h"
#include "common/output_fault.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace vantor::common {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::temporariesIn;
using test::readText;
using test::writeText;

// A file already stands under the final name, so the test can show it is untouched until commit
// and that a dropped or discarded writer leaves it as it was.
TEST(OutputFile, NothingAppearsUnderTheFinalNameUntilCommitted) {
  TempDir dir;
  const std::string path = dir / "pkg.hdr";
  writeText(path, "previous");
  {
    OutputFile file;
    ASSERT_TRUE(file.create(path));
    // A hidden temporary in the same folder, named after the final name.
    ASSERT_EQ(temporariesIn(dir.path()).size(), 1u);
    // rfind at position 0 is a starts-with test: the temporary's name is a dot, the final name and
    // a further dot.
    EXPECT_EQ(temporariesIn(dir.path())[0].rfind(".pkg.hdr.", 0), 0u);
    EXPECT_EQ(fs::path(file.tempPath()).parent_path(), dir.path());
    file.writeText("a\nb\n");
    file.writeZeros(3);
    EXPECT_EQ(readText(path), "previous");
    ASSERT_TRUE(file.commit());
  }
  // writeText turns each \n into \r\n, so "a\nb\n" becomes 6 bytes and the 3 zeros make 9; the
  // length is given because the literal holds zero bytes that would otherwise end it.
  EXPECT_EQ(readText(path), std::string("a\r\nb\r\n\0\0\0", 9));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"pkg.hdr"});

  // Given up, or gone without a commit: the earlier file stays, the temporary goes.
  {
    OutputFile file;
    ASSERT_TRUE(file.create(path));
    file.writeText("half");
  }
  // This writer outlives its discard, so the commit below shows a discarded file cannot be
  // committed later.
  OutputFile discarded;
  ASSERT_TRUE(discarded.create(path));
  discarded.writeText("half");
  discarded.discard();
  EXPECT_FALSE(discarded.commit());
  EXPECT_EQ(readText(path), std::string("a\r\nb\r\n\0\0\0", 9));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"pkg.hdr"});
}

// Small writes wait in the buffer; a large one goes out with them, in order.
TEST(OutputFile, SmallAndLargeWritesKeepTheirOrder) {
  TempDir dir;
  const std::string path = dir / "pkg.hdr";
  std::string expected;
  OutputFile file;
  ASSERT_TRUE(file.create(path));
  // Sizes run under, at and well over 4096 bytes; each part's letter comes from the length written
  // so far, so the first two parts are 'a' and 'd' and a write out of order shows as wrong
  // letters.
  for (const std::size_t size : {3u, 5000u, 1u, 70000u, 4096u, 200000u, 7u}) {
    const std::string part(size, static_cast<char>('a' + expected.size() % 26));
    ASSERT_TRUE(file.write(part.data(), part.size()));
    expected += part;
  }
  std::vector<std::uint8_t> back(10);
  // Offset 4999 spans the end of the 5000-byte part (bytes 3 to 5002), the 1-byte part at 5003 and
  // the start of the 70000-byte part, read back before commit; readAt gives 0 on success.
  ASSERT_EQ(file.readAt(4999, back), 0);
  EXPECT_EQ(std::string(back.begin(), back.end()), expected.substr(4999, 10));
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(readText(path), expected);
}

// Each create gets its own temporary; second commits before first, so first's rename is the later
// one and its text is what stays.
TEST(OutputFile, TwoWritersOfOneNameNeverShareATemporaryAndTheLastCommitWins) {
  TempDir dir;
  OutputFile first, second;
  ASSERT_TRUE(first.create(dir / "out"));
  ASSERT_TRUE(second.create(dir / "out"));
  EXPECT_NE(first.tempPath(), second.tempPath());
  first.writeText("first");
  second.writeText("second");
  ASSERT_TRUE(second.commit());
  ASSERT_TRUE(first.commit());
  EXPECT_EQ(readText(dir / "out"), "first");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out"});
}

TEST(OutputFile, ALinkStaysALinkAndItsTargetIsReplaced) {
  TempDir dir;
  fs::create_directories(dir.path() / "real");
  writeText(dir / "real/pkg.hdr", "old");
  fs::create_symlink("real/pkg.hdr", dir.path() / "pkg.hdr");
  OutputFile file;
  ASSERT_TRUE(file.create(dir / "pkg.hdr"));
  // The temporary is made in the link target's folder, so the rename lands on the target and the
  // link itself is kept.
  EXPECT_EQ(fs::path(file.tempPath()).parent_path(), dir.path() / "real");
  file.writeText("new");
  ASSERT_TRUE(file.commit());
  EXPECT_TRUE(fs::is_symlink(dir.path() / "pkg.hdr"));
  EXPECT_EQ(readText(dir / "real/pkg.hdr"), "new");
}

// Each refused create sets failureText to the quoted path and a specific reason or the system's
// error text.
TEST(OutputFile, FailuresNameTheFileAndTheReason) {
  TempDir dir;
  fs::create_directories(dir.path() / "folder");
  OutputFile file;
  EXPECT_FALSE(file.create(dir / "folder"));
  EXPECT_EQ(file.failureText(), "Could not create \"" + (dir / "folder") + "\": it is a folder");
  EXPECT_FALSE(file.create(dir / "missing/out"));
  EXPECT_EQ(file.failureText(), "Could not create \"" + (dir / "missing/out") + "\": No such file or directory");
  // No file name at all: refused before a temporary is made.
  EXPECT_FALSE(file.create(""));
  EXPECT_EQ(file.failureText(), "Could not create \"\": No such file or directory");
  // A trailing slash names no file and is refused too; the writer then holds no file, so write
  // fails.
  EXPECT_FALSE(file.create(dir.path().string() + "/"));
  EXPECT_FALSE(file.write("x", 1));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder"});
}

// The seam: the write that reaches byte N fails, the bytes before it are written; the file
// is not committed, and the count runs over every writer.
TEST(OutputFile, AWriteFaultAtByteNFailsThatWriteAndEveryOneAfter) {
  // The count runs over both writers: with n 5, a's five bytes pass and b's first byte is byte 5,
  // so b keeps 0; with n 9, b keeps 4; with n 0 or 1, a keeps 0 or 1 and b fails at once.
  TempDir dir;
  for (const std::uint64_t n : {0u, 1u, 5u, 9u}) {
    SCOPED_TRACE(n);
    const ScopedWriteFault fault(n);
    OutputFile a, b;
    ASSERT_TRUE(a.create(dir / "a"));
    ASSERT_TRUE(b.create(dir / "b"));
    const bool firstOk = a.write("12345", 5);
    const bool secondOk = b.write("67890", 5);
    EXPECT_EQ(firstOk, n >= 5);
    EXPECT_EQ(secondOk, n >= 10);
    EXPECT_TRUE(fault.triggered());
    EXPECT_EQ(a.length(), std::min<std::uint64_t>(n, 5));
    EXPECT_EQ(b.length(), n > 5 ? n - 5 : 0);
    OutputFile& bad = n < 5 ? a : b;
    EXPECT_EQ(bad.failureText(), "Could not write \"" + bad.path() + "\": No space left on device");
    // commitAll reports false for the set because one member's write failed.
    EXPECT_FALSE(OutputFile::commitAll({&a, &b}));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});  // neither appears when one failed
  }
  // Built with no count, the seam only tallies: 1500 zeros are counted, nothing fails and the
  // commit goes through.
  const ScopedWriteFault counting;
  OutputFile c;
  ASSERT_TRUE(c.create(dir / "c"));
  c.writeZeros(1500);
  EXPECT_EQ(counting.bytesWritten(), 1500u);
  EXPECT_FALSE(counting.triggered());
  EXPECT_TRUE(c.commit());
}

// inputFileProblem names why a path is not a plain file; a missing one keeps ENOENT with the
// system's text, and openInputFile gives -1 and the same reason for the FIFO.
TEST(InputFile, NoRegularFileIsRefusedByNameWithoutBlocking) {
  TempDir dir;
  writeText(dir / "plain", "x");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_directories(dir.path() / "folder");
  EXPECT_FALSE(inputFileProblem(dir / "plain").failed());
  EXPECT_EQ(inputFileProblem(dir / "fifo").reason(), "it is a named pipe (FIFO), not a regular file");
  EXPECT_EQ(inputFileProblem(dir / "folder").reason(), "it is a folder");
  EXPECT_EQ(inputFileProblem("/dev/null").reason(), "it is a device, not a regular file");
  const FileError none = inputFileProblem(dir / "none");
  EXPECT_EQ(none.error, ENOENT);
  EXPECT_EQ(none.message(), dir / "none" + ": No such file or directory");
  FileError error;
  EXPECT_EQ(openInputFile(dir / "fifo", &error), -1);  // returns at once: no writer is waited for
  EXPECT_EQ(error.message(), dir / "fifo" + ": it is a named pipe (FIFO), not a regular file");
  // A plain file opens to a real descriptor and error reads as not failed, though the FIFO set it
  // just before.
  const int fd = openInputFile(dir / "plain", &error);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(error.failed());
  ::close(fd);
}

// checkJobPaths returns an empty string when every output is apart from every input and from each
// other, else a sentence naming both roles and paths.
TEST(JobPaths, NoOutputMayBeAnInputOrAnotherOutputByNameOrLink) {
  TempDir dir;
  writeText(dir / "in.wav", "x");
  fs::create_symlink(dir / "in.wav", dir.path() / "sym.hdr");
  ASSERT_EQ(::link((dir / "in.wav").c_str(), (dir / "hard.hdr").c_str()), 0);
  const std::vector<JobFile> inputs = {{dir / "in.wav", "WAV file"}};
  EXPECT_EQ(checkJobPaths(inputs, {{dir / "out.hdr", "package"}, {dir / "out.h", "table"}}), "");
  EXPECT_EQ(checkJobPaths(inputs, {{dir / "in.wav", "package"}}),
            "The package \"" + (dir / "in.wav") + "\" would overwrite the WAV file \"" + (dir / "in.wav") + "\".");
  // A symbolic link, a hard link and a path through .. back into the same folder all reach in.wav,
  // and each is caught though the names differ.
  EXPECT_NE(checkJobPaths(inputs, {{dir / "sym.hdr", "package"}}), "");
  EXPECT_NE(checkJobPaths(inputs, {{dir / "hard.hdr", "package"}}), "");
  EXPECT_NE(checkJobPaths(inputs, {{dir / "../" + dir.path().filename().string() + "/in.wav", "package"}}), "");
  EXPECT_EQ(checkJobPaths({}, {{dir / "p.h", "package"}, {dir / "p.h", "table"}}),
            "The package \"" + (dir / "p.h") + "\" and the table \"" + (dir / "p.h") +
                "\" are the same file; one would overwrite the other.");
  // A dangling link to the other output's name still reaches it.
  fs::create_symlink(dir / "t.h", dir.path() / "p.hdr");
  EXPECT_NE(checkJobPaths({}, {{dir / "p.hdr", "package"}, {dir / "t.h", "table"}}), "");
}

}  // namespace
}  // namespace vantor::common
