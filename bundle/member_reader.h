// One slot's download file read straight out of a checked bundle, in pieces, as a download
// sends it: the member is stored, so nothing is unpacked to disk and memory does not grow with
// its size. Each reader opens the archive on its own, so readers of one bundle may run in
// several threads at once (one reader is used by one thread at a time).
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vantor::bundle {

namespace detail {
class ArchiveFile;
}

class MemberReader {
 public:
  ~MemberReader();
  MemberReader(const MemberReader&) = delete;
  MemberReader& operator=(const MemberReader&) = delete;

  // The member's length in bytes.
  std::uint64_t size() const { return size_; }

  // Reads up to `length` bytes from `offset` of the member into `into`: the count read, fewer
  // only at the member's end, or -1 with problem() set when the archive cannot be read there.
  long long readAt(std::uint64_t offset, void* into, std::size_t length);

  const std::string& problem() const { return problem_; }

 private:
  friend class Bundle;
  MemberReader(std::shared_ptr<const detail::ArchiveFile> archive, std::uint64_t size);
  // Opens the member at `index` of the archive; false with problem() set.
  bool open(std::uint64_t index);
  bool fail(const std::string& what);

  std::shared_ptr<const detail::ArchiveFile> archive_;
  std::uint64_t size_;
  zip_t* zip_ = nullptr;
  zip_file_t* file_ = nullptr;
  std::uint64_t position_ = 0;
  std::string problem_;
};

}  // namespace vantor::bundle
