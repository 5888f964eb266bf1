/*
 * Reads a WAV file's sampling rate by mapping the whole file read-only and walking its chunks in
 * memory up to the first fmt chunk. MappedFile owns the descriptor and the mapping, and releases
 * both when ReadWaveSampleRate returns or throws. A file that cannot be opened, is empty or cannot
 * be mapped leaves data() null, which gives -1. A wrong RIFF or WAVE tag throws instead.
 */
#include "voicegen/wave_sample_rate.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/archive_exception.h"
#include "common/input_file.h"

namespace vantor::voicegen {
namespace {

std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The whole file mapped read-only; unmapped and closed when it goes away.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    fd_ = common::openInputFile(path);  // a FIFO or a device is not waited on
    if (fd_ < 0) return;
    struct stat st {};
    // An empty file is not mapped, because a zero-length mmap fails; data_ stays null and the
    // caller returns -1.
    if (::fstat(fd_, &st) != 0 || st.st_size <= 0) return;
    void* view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (view == MAP_FAILED) return;
    data_ = static_cast<const unsigned char*>(view);
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~MappedFile() {
    // Each resource is released only when it was acquired, so a constructor that stopped early is
    // also undone.
    if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const unsigned char* data() const { return data_; }
  std::uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  const unsigned char* data_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace

std::int64_t ReadWaveSampleRate(std::string path) {
  const MappedFile file(path);
  const unsigned char* data = file.data();
  const std::uint64_t size = file.size();
  if (data == nullptr) return -1;
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    throw common::ArchiveException(common::ArchiveException::BadIndex);
  }
  std::uint64_t pos = 12;
  // pos + 8 <= size keeps every chunk header inside the mapping.
  while (pos + 8 <= size) {
    const std::uint64_t chunkSize = le32(data + pos + 4);
    if (std::memcmp(data + pos, "fmt ", 4) == 0) {
      // The rate is at bytes 4-7 of the chunk data, so 16 bytes from pos must lie in the file; a
      // shorter tail gives -1.
      if (pos + 8 + 8 > size) return -1;
      return le32(data + pos + 8 + 4);
    }
    // The chunk's declared size gives the next position, plus one fill byte after an odd size; a
    // size past the end simply ends the loop.
    pos += 8 + chunkSize + (chunkSize & 1);
  }
  return -1;
}

}  // namespace vantor::voicegen
