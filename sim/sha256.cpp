/*
 * Wraps an OpenSSL EVP digest context for SHA-256. The constructor allocates and initialises it,
 * update feeds bytes, finish or finishHex finalises it, and the destructor frees it. hex does all
 * of this in one call.
 */
#include "sim/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace vantor::sim {
namespace {

// context_ is held as void*; this casts it back for each EVP call.
EVP_MD_CTX* ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  // Throws on failure, so any constructed object has an initialised context.
  if (context_ == nullptr || EVP_DigestInit_ex(ctx(context_), EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx(context_)); }

void Sha256::update(const void* data, std::size_t length) {
  // Zero-length input is skipped without calling OpenSSL.
  if (length > 0) EVP_DigestUpdate(ctx(context_), data, length);
}

std::array<std::uint8_t, 32> Sha256::finish() {
  std::array<std::uint8_t, 32> out{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx(context_), out.data(), &size);
  return out;
}

std::string Sha256::finishHex() {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : finish()) {
    // High nibble first, then low: byte 0xA7 becomes "a7", giving 64 characters for the 32 bytes.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string Sha256::hex(const void* data, std::size_t length) {
  Sha256 hash;
  hash.update(data, length);
  return hash.finishHex();
}

}  // namespace vantor::sim
