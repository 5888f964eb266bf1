// Byte input and output of the codec: a reader over an open file or a block of memory, with
// absolute seeks, and a buffered writer to an open file or to nothing (counting only).
// Neither owns its file descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavo100 {

class ByteReader {
 public:
  static ByteReader fromFile(int fd);
  static ByteReader fromMemory(const uint8_t* data, size_t size);

  // Reads up to n bytes at the current position: fewer only at the end of the input.
  // Returns the count, or -1 on a read error.
  long read(void* buffer, size_t n);
  // Moves to an absolute position; a position past the end makes the next read return 0.
  bool seek(uint64_t position);

 private:
  ByteReader() = default;
  int fd_ = -1;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  uint64_t position_ = 0;
};

class ByteWriter {
 public:
  static ByteWriter toFile(int fd);
  static ByteWriter toNothing();

  // False once a write to the file has failed.
  bool write(const void* data, size_t n);
  bool flush();
  uint64_t written() const { return written_; }

 private:
  ByteWriter() = default;
  static constexpr size_t kBufferSize = 8192;
  int fd_ = -1;
  bool failed_ = false;
  size_t used_ = 0;
  uint64_t written_ = 0;
  uint8_t buffer_[kBufferSize];
};

}  // namespace tavo100
