#include "imagegen/job_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vantor::imagegen {

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool OutputFile::create(const std::string& path) {
  file_ = std::fopen(path.c_str(), "wb");
  failed_ = false;
  if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  return file_ != nullptr;
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (file_ == nullptr || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void OutputFile::write(const std::string& text) {
  write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void OutputFile::writeZeros(std::size_t count) {
  static const std::uint8_t zeros[1024] = {};
  while (count > 0) {
    const std::size_t n = count < sizeof zeros ? count : sizeof zeros;
    write(std::span(zeros, n));
    count -= n;
  }
}

bool OutputFile::close() {
  if (file_ == nullptr) return false;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed && !failed_;
}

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

bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

}  // namespace vantor::imagegen
