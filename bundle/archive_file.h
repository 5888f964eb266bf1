// A bundle's archive file as it was checked: open for reading, with the size and modification
// time it had then. The bundle and each of its member readers hold it, so it stays open while
// any of them lives; each opens the archive through it on its own, so they may read at once
// from several threads.
#pragma once

#include <zip.h>

#include <cstdint>
#include <string>

#include "bundle/zip_sources.h"

namespace vantor::bundle::detail {

class ArchiveFile {
 public:
  ArchiveFile(int fd, std::uint64_t size, long long mtimeNs) : fd_(fd), size_(size), mtimeNs_(mtimeNs) {}
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  long long mtimeNs() const { return mtimeNs_; }
  // Whether the file still has the size and modification time it had when it was opened.
  bool unchanged() const;

  // The archive, read-only with libzip's consistency checks; null with `error` set when libzip
  // does not take it.
  zip_t* openZip(zip_error_t* error) const;

 private:
  int fd_;
  std::uint64_t size_;
  long long mtimeNs_;
};

// The open file's modification time in nanoseconds, -1 when it cannot be had.
long long modificationNs(int fd);

}  // namespace vantor::bundle::detail
