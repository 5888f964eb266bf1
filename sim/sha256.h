// SHA-256, incremental: the simulator hashes payloads as they arrive (OpenSSL's libcrypto).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor::sim {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, std::size_t length);
  // The digest of everything given so far; the object must not be updated afterwards.
  std::array<std::uint8_t, 32> finish();
  std::string finishHex();

  static std::string hex(const void* data, std::size_t length);

 private:
  void* context_;  // EVP_MD_CTX
};

}  // namespace vantor::sim
