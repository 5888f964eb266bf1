/*
 * Closes the held descriptor when it is destroyed, compares the file's present size and nanosecond
 * modification time with those recorded, and opens the file as a read-only libzip archive.
 */
#include "bundle/archive_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vantor::bundle::detail {

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) ::close(fd_);
}

long long modificationNs(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool ArchiveFile::unchanged() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == size_ && modificationNs(fd_) == mtimeNs_;
}

zip_t* ArchiveFile::openZip(zip_error_t* error) const {
  zip_source_t* source = descriptorSource(fd_, size_, 0, {}, error);
  if (source == nullptr) return nullptr;
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, error);
  // When opening fails, libzip leaves the source to the caller, so it is freed here; on success
  // the archive owns it.
  if (archive == nullptr) zip_source_free(source);
  return archive;
}

}  // namespace vantor::bundle::detail
