// SHA-256 (FIPS 180-4), incremental: the simulator hashes payloads as they arrive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor::sim {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, std::size_t length);
  // The digest of everything given so far; the object must not be updated afterwards.
  std::array<std::uint8_t, 32> finish();
  std::string finishHex();

  static std::string hex(const void* data, std::size_t length);

 private:
  void block(const std::uint8_t* p);
  std::array<std::uint32_t, 8> h_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace vantor::sim
