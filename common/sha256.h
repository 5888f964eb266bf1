// SHA-256, incremental. The download engine hashes each payload as it goes to the device, the
// simulator as it arrives, so both can name what the device holds. Uses the processor's SHA
// instructions where it has them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor::common {

class Sha256 {
 public:
  Sha256();

  void update(const void* data, std::size_t length);
  // The digest of everything given so far; the object must not be updated afterwards.
  std::array<std::uint8_t, 32> finish();
  std::string finishHex();

  static std::string hex(const void* data, std::size_t length);

  // Whether the processor's SHA instructions are used (else the portable rounds).
  static bool accelerated();
  // Tests compare both ways: false forces the portable rounds for this object.
  void useAcceleration(bool on) { accelerated_ = on && accelerated(); }

 private:
  void blocks(const std::uint8_t* data, std::size_t count);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingLength_ = 0;
  std::uint64_t total_ = 0;
  bool accelerated_;
};

}  // namespace vantor::common
