/*
 * Reads one stored member through its own libzip handle: open makes a fresh zip_t from the shared
 * archive file and opens the member by index, then readAt serves byte ranges, seeking only when a
 * read does not continue where the last one ended.
 */
#include "bundle/member_reader.h"

#include "bundle/archive_file.h"

namespace vantor::bundle {

MemberReader::MemberReader(std::shared_ptr<const detail::ArchiveFile> archive, std::uint64_t size)
    : archive_(std::move(archive)), size_(size) {}

MemberReader::~MemberReader() {
  // The member file is closed before the archive it belongs to is discarded.
  if (file_ != nullptr) zip_fclose(file_);
  if (zip_ != nullptr) zip_discard(zip_);
}

bool MemberReader::fail(const std::string& what) {
  problem_ = what;
  return false;
}

bool MemberReader::open(std::uint64_t index) {
  zip_error_t error;
  zip_error_init(&error);
  zip_ = archive_->openZip(&error);
  // The reason is taken from `error` before zip_error_fini releases it.
  const std::string reason = zip_ == nullptr ? detail::errorText(&error) : std::string();
  zip_error_fini(&error);
  if (zip_ == nullptr) return fail("the archive cannot be opened again: " + reason);
  file_ = zip_fopen_index(zip_, index, 0);
  if (file_ == nullptr) return fail("the member cannot be opened: " + detail::errorText(zip_));
  return true;
}

long long MemberReader::readAt(std::uint64_t offset, void* into, std::size_t length) {
  if (file_ == nullptr) return -1;
  // An offset at or past the member's end reads nothing rather than failing.
  if (offset >= size_ || length == 0) return 0;
  if (offset != position_) {
    if (zip_fseek(file_, static_cast<zip_int64_t>(offset), SEEK_SET) != 0) {
      fail("cannot move to byte " + std::to_string(offset) + " of the member: " + zip_file_strerror(file_));
      return -1;
    }
    position_ = offset;
  }
  auto* bytes = static_cast<std::uint8_t*>(into);
  std::size_t done = 0;
  // zip_fread may return fewer bytes than asked, so reading repeats until `length` is filled or
  // the member ends.
  while (done < length) {
    const zip_int64_t n = zip_fread(file_, bytes + done, length - done);
    if (n < 0) {
      fail(std::string("the member cannot be read: ") + zip_file_strerror(file_));
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
  return static_cast<long long>(done);
}

}  // namespace vantor::bundle
