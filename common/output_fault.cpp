// The write fault seam of OutputFile (output_fault.h).
#include <atomic>
#include <mutex>

#include "common/output_fault.h"

namespace vantor::common {
namespace {

// The seam's state; one fault at a time.
struct FaultState {
  std::mutex mutex;
  bool active = false;
  std::uint64_t failAt = 0;
  int error = 0;
  std::uint64_t counted = 0;
  bool triggered = false;
};

FaultState& faultState() {
  // A function-local static, made on first use, so the state exists whenever a write asks,
  // whatever order static objects are made in.
  static FaultState state;
  return state;
}

// Read without the mutex on each write, so writes take the lock only while a fault lives.
std::atomic<bool> g_faultActive{false};

}  // namespace

ScopedWriteFault::ScopedWriteFault(std::uint64_t failAt, int error) {
  FaultState& s = faultState();
  const std::lock_guard lock(s.mutex);
  s.active = true;
  s.failAt = failAt;
  s.error = error;
  // Each fault counts from zero; bytes written before it was made do not count towards failAt.
  s.counted = 0;
  s.triggered = false;
  g_faultActive = true;
}

ScopedWriteFault::~ScopedWriteFault() {
  FaultState& s = faultState();
  const std::lock_guard lock(s.mutex);
  s.active = false;
  g_faultActive = false;
}

std::uint64_t ScopedWriteFault::bytesWritten() const {
  FaultState& s = faultState();
  const std::lock_guard lock(s.mutex);
  return s.counted;
}

bool ScopedWriteFault::triggered() const {
  FaultState& s = faultState();
  const std::lock_guard lock(s.mutex);
  return s.triggered;
}

namespace detail {

bool writeFaultActive() { return g_faultActive.load(); }

std::size_t allowedBytes(std::size_t size, int& error) {
  FaultState& s = faultState();
  const std::lock_guard lock(s.mutex);
  error = 0;
  if (!s.active) return size;
  const std::uint64_t before = s.counted;
  // Counted before any check, so the failing write and every write after it count whole.
  s.counted += size;
  // Once triggered, each later write gets no bytes and the same error.
  if (s.triggered) {
    error = s.error;
    return 0;
  }
  // A write ending exactly at failAt goes through. With failAt 10 and 6 counted, a write of 8 gets
  // 4 bytes and the error.
  if (s.failAt >= before + size) return size;
  s.triggered = true;
  error = s.error;
  return static_cast<std::size_t>(s.failAt - before);
}

}  // namespace detail

}  // namespace vantor::common
