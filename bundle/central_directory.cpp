/*
 * Reads an archive's end record and central directory straight from its descriptor, without
 * libzip, to name a member whose declared size cannot fit in the archive. findDirectoryEnd locates
 * the end record in the archive's last bytes, and declaredSizeProblem walks the directory it
 * points to, entry by entry, giving up silently on anything it cannot parse.
 */
#include "bundle/central_directory.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/input_file.h"

namespace vantor::bundle::detail {
namespace {

constexpr std::size_t kEndRecord = 22;        // without its comment
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr std::size_t kDirectoryEntry = 46;   // without its name, extra field and comment

std::uint32_t le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

struct DirectoryEnd {
  std::uint32_t entries = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// The end record whose comment reaches exactly to the end of the archive.
std::optional<DirectoryEnd> findDirectoryEnd(int fd, std::uint64_t size) {
  if (size < kEndRecord) return std::nullopt;
  // Only the last 22 + 65535 bytes can hold the end record, since its comment is at most that
  // long; a 5468-byte archive is read whole.
  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndRecord + kLongestComment));
  std::vector<std::uint8_t> bytes(tail);
  if (common::readUpTo(fd, bytes.data(), tail, static_cast<long long>(size - tail)) != static_cast<long long>(tail)) {
    return std::nullopt;
  }
  // Scanning backwards from the last place a record fits accepts only a signature whose comment
  // length ends exactly at the archive's end, so a stray signature inside a comment or member is
  // passed over.
  for (std::size_t at = tail - kEndRecord + 1; at-- > 0;) {
    const std::uint8_t* p = bytes.data() + at;
    if (std::memcmp(p, "PK\5\6", 4) != 0 || at + kEndRecord + le16(p + 20) != tail) continue;
    return DirectoryEnd{le16(p + 10), le32(p + 16), le32(p + 12)};
  }
  return std::nullopt;
}

}  // namespace

std::string declaredSizeProblem(int fd, std::uint64_t size) {
  const std::optional<DirectoryEnd> end = findDirectoryEnd(fd, size);
  if (!end || end->offset + end->length > size) return {};
  std::vector<std::uint8_t> directory(static_cast<std::size_t>(end->length));
  if (common::readUpTo(fd, directory.data(), directory.size(), static_cast<long long>(end->offset)) !=
      static_cast<long long>(directory.size())) {
    return {};
  }
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < end->entries && at + kDirectoryEntry <= directory.size(); ++i) {
    const std::uint8_t* p = directory.data() + at;
    if (std::memcmp(p, "PK\1\2", 4) != 0) return {};
    const std::uint64_t stored = le32(p + 20);
    // The stored size is checked against what remains after the member's start, the larger of the
    // stored and unpacked sizes against the whole archive, and that larger one is reported.
    const std::uint64_t declared = std::max(stored, static_cast<std::uint64_t>(le32(p + 24)));
    const std::size_t nameLength = le16(p + 28);
    const std::uint64_t start = le32(p + 42);
    if (at + kDirectoryEntry + nameLength > directory.size()) return {};
    const std::string name(reinterpret_cast<const char*>(p + kDirectoryEntry), nameLength);
    if (start > size || stored > size - start || declared > size) {
      return "the member \"" + name + "\" declares " + std::to_string(declared) + " bytes, more than the " +
             std::to_string(size) + " of the whole archive";
    }
    // The next entry follows this one's name, extra field and comment.
    at += kDirectoryEntry + nameLength + le16(p + 30) + le16(p + 32);
  }
  return {};
}

}  // namespace vantor::bundle::detail
