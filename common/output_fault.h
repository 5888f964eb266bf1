// A test seam of OutputFile: while a ScopedWriteFault lives, every byte written through any
// OutputFile of the process is counted, and the write that reaches byte `failAt` fails with
// `error` (the bytes before it are written), as a full disk would make it fail. Tests stop a
// job at each step of its writing with it. One at a time.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace vantor::common {

class ScopedWriteFault {
 public:
  static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

  explicit ScopedWriteFault(std::uint64_t failAt = kNever, int error = ENOSPC);
  ~ScopedWriteFault();
  ScopedWriteFault(const ScopedWriteFault&) = delete;
  ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

  std::uint64_t bytesWritten() const;  // counted so far, the failing write's bytes included
  bool triggered() const;
};

namespace detail {
// Whether a ScopedWriteFault lives: OutputFile asks allowedBytes only then.
bool writeFaultActive();
// Called by OutputFile for each write of `size` bytes: how many of them may be written before
// the fault, and the error to fail with after them (0 when the write goes through whole).
std::size_t allowedBytes(std::size_t size, int& error);
}  // namespace detail

}  // namespace vantor::common
