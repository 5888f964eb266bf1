/*
 * The reader and writer each work in two modes, chosen by whether the descriptor is negative. The
 * reader copies from a memory block, or calls read(2) in a loop until n bytes or end of file. The
 * writer either only counts bytes or buffers them 8192 at a time and writes them when the buffer
 * fills or on flush(). Once a write has failed, every later write and flush returns false.
 */
#include "codec/byte_io.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace tavo100 {

ByteReader ByteReader::fromFile(int fd) {
  ByteReader r;
  r.fd_ = fd;
  return r;
}

ByteReader ByteReader::fromMemory(const uint8_t* data, size_t size) {
  ByteReader r;
  r.data_ = data;
  r.size_ = size;
  return r;
}

long ByteReader::read(void* buffer, size_t n) {
  if (fd_ < 0) {
    // In memory a position past the end leaves no bytes, so read returns 0 instead of failing.
    const uint64_t left = position_ < size_ ? size_ - position_ : 0;
    const size_t count = n < left ? n : static_cast<size_t>(left);
    if (count > 0) memcpy(buffer, data_ + position_, count);
    position_ += count;
    return static_cast<long>(count);
  }
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_, static_cast<uint8_t*>(buffer) + got, n - got);
    if (r < 0) {
      // Interrupted reads are retried, so a signal does not shorten the count.
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

bool ByteReader::seek(uint64_t position) {
  if (fd_ < 0) {
    position_ = position;
    return true;
  }
  if (position > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

ByteWriter ByteWriter::toFile(int fd) {
  ByteWriter w;
  w.fd_ = fd;
  return w;
}

ByteWriter ByteWriter::toNothing() { return ByteWriter(); }

bool ByteWriter::write(const void* data, size_t n) {
  // The count includes bytes still in the buffer, and for toNothing the count is all that is kept.
  written_ += n;
  if (fd_ < 0) return true;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    if (used_ == kBufferSize && !flush()) return false;
    const size_t room = kBufferSize - used_;
    const size_t count = n < room ? n : room;
    memcpy(buffer_ + used_, p, count);
    used_ += count;
    p += count;
    n -= count;
  }
  return !failed_;
}

bool ByteWriter::flush() {
  if (fd_ < 0 || failed_) return !failed_;
  size_t done = 0;
  while (done < used_) {
    const ssize_t r = ::write(fd_, buffer_ + done, used_ - done);
    if (r < 0 && errno == EINTR) continue;
    // A write of zero bytes is treated as a failure, which stops the loop from spinning.
    if (r <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<size_t>(r);
  }
  used_ = 0;
  return true;
}

}  // namespace tavo100
