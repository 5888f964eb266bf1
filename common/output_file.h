// The one way a generator writes a file: under a temporary name in the folder of its final
// name, renamed into place only when it is complete. Until then the final name keeps whatever
// it held before, so a failed write, a full disk, a cancelled job or a signal never leaves a
// partial file under the final name. A file that is given up (discard(), a failed commit, or
// the object going away uncommitted) leaves nothing behind.
//
// Temporaries are hidden and unique: ".<file name>.<6 letters>.tmp" beside the final name, so
// two jobs writing the same output never share one; the last complete one to be renamed wins.
// A final name that is a symbolic link is written through: the temporary lies beside the
// link's target and replaces the target, so the link stays a link.
//
// Writes are buffered; the first failure is kept, so a caller may check once after a run of
// writes. Text written with writeText() has every "\n" stored as "\r\n".
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "common/file_error.h"

namespace vantor::common {

// A name reserved for a temporary beside `finalPath`: an empty file, created exclusively, that
// is removed when the object goes away unless it was renamed into place (or released).
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { remove(); }
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the temporary for `finalPath` (its target when it is a link); false with errno
  // kept in error() when the folder does not take it. `fd`, when given, receives the open
  // descriptor (for reading and writing); otherwise it is closed.
  bool create(const std::string& finalPath, int* fd = nullptr);
  // Renames the temporary onto the final name.
  bool renameIntoPlace();
  // Removes the temporary, if it still exists.
  void remove();

  bool exists() const { return !temp_.empty(); }
  const std::string& path() const { return temp_; }         // the temporary
  const std::string& finalPath() const { return final_; }   // as given
  const std::string& target() const { return target_; }     // the final name, links followed
  int error() const { return error_; }

 private:
  std::string final_;
  std::string target_;
  std::string temp_;
  int error_ = 0;
};

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file: a fresh temporary beside `path`. Nothing appears under `path` yet.
  bool create(const std::string& path);
  bool write(const void* data, std::size_t size);
  bool write(std::span<const std::uint8_t> bytes) { return write(bytes.data(), bytes.size()); }
  bool writeZeros(std::size_t count);
  bool writeText(const std::string& text);  // "\n" written as "\r\n"
  // Writes over bytes already written, from `offset` (offset + size <= length()): a record
  // whose fields are known only once what follows it is written (an archive's entry header).
  bool overwrite(std::uint64_t offset, const void* data, std::size_t size);
  bool overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    return overwrite(offset, bytes.data(), bytes.size());
  }
  // Reads back bytes written before, from `offset` on: 0, or the errno that stopped it.
  int readAt(std::uint64_t offset, std::span<std::uint8_t> into);

  // Writes out the buffer, syncs (unless `sync` is false) and closes the temporary; false when
  // this or any earlier write failed. The temporary stays until commit() or discard(); commit()
  // syncs a file that was not synced yet.
  bool finish(bool sync = true);
  // finish(), then the temporary becomes the final file. False (and the temporary removed, the
  // final name as it was) on any failure.
  bool commit();
  // Gives the file up: the temporary is removed, the final name keeps what it held.
  void discard();

  bool isOpen() const { return fd_ >= 0; }
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }            // errno of the first failure, 0 when none
  std::uint64_t length() const { return length_; }  // bytes written so far
  const std::string& path() const { return path_; }  // the final name as given
  const std::string& tempPath() const { return temp_.path(); }
  // After a failure: the final name and why.
  FileError failure() const;
  // "Could not write "PATH": REASON" (or create, when the temporary could not be made).
  std::string failureText() const;

  // Renames every file into place, one after the other, while holding a lock on their folders
  // that other jobs of ours take too, so two jobs that write the same outputs never leave one
  // job's package beside the other's table. Each file is finished first; false (with nothing
  // renamed) when any of them failed, false when a rename failed.
  static bool commitAll(std::initializer_list<OutputFile*> files);

 private:
  bool flushBuffer();
  void fail(int error);
  bool renameLocked();

  TemporaryFile temp_;
  std::string path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  std::uint64_t length_ = 0;
  int error_ = 0;
  bool createFailed_ = false;
  bool finished_ = false;
  bool synced_ = false;
};

// "Could not create "PATH": REASON" for a temporary that could not be made beside `path`.
std::string createFailureText(const std::string& path, int error);

// The final name `path` stands for: symbolic links followed (also a link whose target does not
// exist yet), at most 40 of them. The path itself when it is no link.
std::string resolveOutputTarget(const std::string& path);

// A whole file in one go, the OutputFile way; false with `failure` (failureText()) set on any
// failure, the final name then as it was.
bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* failure = nullptr);

}  // namespace vantor::common
