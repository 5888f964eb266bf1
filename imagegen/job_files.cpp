#include "imagegen/job_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vantor::imagegen {

std::optional<std::span<const std::uint8_t>> readFileExpecting(const std::string& path, std::size_t expected,
                                                               std::vector<std::uint8_t>& storage) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::size_t want = expected + 1;
  if (storage.size() < want) storage.resize(want);
  std::size_t got = 0;
  bool ok = true;
  // A regular file gives all it has up to the amount asked for, so one read is the rule; a file
  // that grew shows as longer than expected.
  for (;;) {
    const ssize_t n = ::read(fd, storage.data() + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (got >= expected) break;
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return std::span<const std::uint8_t>(storage.data(), got);
}
}  // namespace vantor::imagegen
