/*
 * Reads a WAV file's header through positioned reads that are bounded by the file's length. The
 * walk goes to the first fmt chunk and then to the first data chunk after it. walk raises the
 * status step by step, from NotRiffWave through NoFormat and NoData to Ok, so the returned status
 * shows how far the walk got and which fields are filled. A read error is held inside HeaderReader
 * and copied into the WaveFile's error after the walk, and the descriptor is closed before
 * returning.
 */
#include "voicegen/wave_header.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/input_file.h"

namespace vantor::voicegen {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The PCM sub-format of an extensible format chunk, as stored in the file.
constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian decoders: byte 0 is the least significant.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Positioned reads of an open file of known length; the first failing read's errno is kept.
class HeaderReader {
 public:
  HeaderReader(int fd, std::uint64_t length) : fd_(fd), length_(length) {}

  // True when all `size` bytes at `offset` lie in the file and were read.
  bool read(std::uint64_t offset, void* into, std::size_t size) {
    // After one failed read, every later read also fails. The bound is tested as length_ - offset
    // so that offset + size cannot overflow.
    if (error_ != 0 || offset > length_ || length_ - offset < size) return false;
    const long long got = common::readUpTo(fd_, into, size, static_cast<long long>(offset));
    // Only a failing call records errno; a short read just returns false.
    if (got < 0) error_ = errno;
    return got == static_cast<long long>(size);
  }
  // The first chunk named `name` from `offset` on: the offset of its data and its size.
  bool findChunk(std::uint64_t offset, const char* name, std::uint64_t& data, std::uint32_t& size) {
    std::uint8_t head[8];
    // A chunk header that does not fit before the end of the file ends the search with false.
    while (read(offset, head, sizeof head)) {
      size = le32(head + 4);
      if (std::memcmp(head, name, 4) == 0) {
        data = offset + 8;
        return true;
      }
      // Skips the header, the data and the fill byte of an odd size: a 3-byte chunk at 12 moves
      // the walk to 12 + 8 + 3 + 1 = 24.
      offset += 8 + static_cast<std::uint64_t>(size) + (size & 1u);
    }
    return false;
  }
  int error() const { return error_; }

 private:
  int fd_;
  std::uint64_t length_;
  int error_ = 0;
};

WaveHeader walk(HeaderReader& in) {
  WaveHeader h;
  std::uint8_t riff[12];
  // Fewer than 12 bytes, or a wrong tag, leaves the default status NotRiffWave.
  if (!in.read(0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return h;
  }
  h.status = WaveHeaderStatus::NoFormat;
  std::uint64_t format = 0;
  std::uint32_t formatSize = 0;
  std::uint8_t fields[40];
  // Only the first 16 bytes are read, and a fmt chunk that declares fewer leaves the status at
  // NoFormat.
  if (!in.findChunk(12, "fmt ", format, formatSize) || formatSize < 16 || !in.read(format, fields, 16)) return h;
  h.formatTag = le16(fields);
  h.channels = le16(fields + 2);
  h.sampleRate = le32(fields + 4);
  h.bitsPerSample = le16(fields + 14);
  h.pcm = h.formatTag == kFormatPcm;
  // For the extensible tag, bytes 16-39 are read and bytes 24-39 compared with the PCM sub-format;
  // with a shorter chunk or a failed read, pcm stays false.
  if (h.formatTag == kFormatExtensible && formatSize >= 40 && in.read(format + 16, fields + 16, 24)) {
    h.pcm = std::memcmp(fields + 24, kPcmSubFormat, sizeof kPcmSubFormat) == 0;
  }
  h.status = WaveHeaderStatus::NoData;
  std::uint64_t data = 0;
  // The search starts after the fmt chunk, padded to an even size, so a data chunk placed before
  // fmt is not found.
  const std::uint64_t afterFormat = format + formatSize + (formatSize & 1u);
  if (!in.findChunk(afterFormat, "data", data, h.dataSize)) return h;
  h.status = WaveHeaderStatus::Ok;
  return h;
}

}  // namespace

WaveFile readWaveFile(const std::string& path) {
  WaveFile file;
  const int fd = common::openInputFile(path, &file.error, &file.length);
  if (fd < 0) return file;
  HeaderReader in(fd, file.length);
  file.header = walk(in);
  // A failed read during the walk replaces the open's success, while the header still shows how
  // far the walk got.
  if (in.error() != 0) file.error = common::FileError::ofErrno(path, in.error(), "cannot be read");
  ::close(fd);
  return file;
}

// A NoData file still has its format fields, so its rate is returned; only a read error or a
// missing header or fmt chunk gives -1.
std::int64_t ReadWaveSampleRate(std::string path) {
  const WaveFile file = readWaveFile(path);
  const WaveHeaderStatus status = file.header.status;
  if (file.error.failed() || status == WaveHeaderStatus::NotRiffWave || status == WaveHeaderStatus::NoFormat) return -1;
  return file.header.sampleRate;
}

}  // namespace vantor::voicegen
