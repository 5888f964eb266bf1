/*
 * Computes SHA-256 incrementally. update() collects input into 64-byte blocks, keeping a partial
 * block in pending_ and the byte count in total_, and passes whole blocks to blocks(). blocks()
 * runs either the portable rounds or the SHA-instruction rounds on the eight-word state. finish()
 * pads the last bytes, appends the length in bits and writes the state out big-endian. Whether the
 * instructions are available is checked once per process, and useAcceleration can force the
 * portable path for one object. An object is built, updated any number of times, then finished
 * once.
 */
#include "common/sha256.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

namespace vantor::common {
namespace {

// One constant per round; round i adds kRound[i] to its schedule word in both block functions.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Every n used here lies between 2 and 25, so neither shift reaches 32.
inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void portableBlocks(std::uint32_t* state, const std::uint8_t* data, std::size_t count) {
  for (; count > 0; --count, data += 64) {
    std::uint32_t w[64];
    // Each 64-byte block becomes 16 big-endian words, and the next loop derives 48 more from
    // earlier ones.
    for (int i = 0; i < 16; ++i) {
      w[i] = std::uint32_t(data[4 * i]) << 24 | std::uint32_t(data[4 * i + 1]) << 16 |
             std::uint32_t(data[4 * i + 2]) << 8 | std::uint32_t(data[4 * i + 3]);
    }
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // The block's result is added to the state rather than replacing it, which chains each block
    // to the ones before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

// The same rounds with the SHA extensions: four rounds per group, the message schedule built
// alongside (sha256msg1/msg2), the state kept as ABEF and CDGH.
__attribute__((target("sha,sse4.1,ssse3"))) void shaniBlocks(std::uint32_t* state, const std::uint8_t* data,
                                                            std::size_t count) {
  // This mask reverses the bytes inside each 32-bit lane, so the loaded message words come out
  // big-endian as the rounds expect.
  const __m128i kByteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);                // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);          // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);       // CDGH

  // Each block keeps a copy of the state so it can be added back after the block's 64 rounds.
  for (; count > 0; --count, data += 64) {
    const __m128i abefSaved = state0;
    const __m128i cdghSaved = state1;
    __m128i msg[4];
    // Each step g runs four rounds with message group g: 16 steps of 4 rounds give 64. msg[] holds
    // four groups at a time, with group g in msg[g % 4], and later groups are built in slots that
    // are no longer needed.
    for (int g = 0; g < 16; ++g) {
      __m128i& current = msg[g % 4];
      if (g < 4) {
        current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), kByteSwap);
      }
      __m128i m = _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
      // Each rnds2 runs two rounds from the low two words of m; the shuffle below moves the high
      // two words down for the next two rounds.
      state1 = _mm_sha256rnds2_epu32(state1, state0, m);
      // For g from 3 to 14 this completes group g + 1, so groups 4 to 15 are ready when they are
      // used and no group beyond 15 is built.
      if (g >= 3 && g <= 14) {
        __m128i& next = msg[(g + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(current, msg[(g + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, current);
      }
      m = _mm_shuffle_epi32(m, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, m);
      // This is the first half of building group g + 3, done for groups 4 to 15 only.
      if (g >= 1 && g <= 12) msg[(g + 3) % 4] = _mm_sha256msg1_epu32(msg[(g + 3) % 4], current);
    }
    // Adding the saved copies back chains blocks, as in the portable rounds.
    state0 = _mm_add_epi32(state0, abefSaved);
    state1 = _mm_add_epi32(state1, cdghSaved);
  }

  // These four steps undo the ABEF/CDGH layout so that state[] holds A to H in order again.
  tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

bool cpuHasSha() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // A processor without leaf 7 makes this return 0, so it counts as having no SHA instructions.
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  const bool sha = (b & (1u << 29)) != 0;
  // All three features are required because shaniBlocks is compiled for sha, sse4.1 and ssse3.
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  const bool ssse3 = (c & (1u << 9)) != 0;
  const bool sse41 = (c & (1u << 19)) != 0;
  return sha && ssse3 && sse41;
}

}  // namespace

bool Sha256::accelerated() {
  // The processor is probed once per process; initialising a static local is thread-safe.
  static const bool has = cpuHasSha();
  return has;
}

Sha256::Sha256() : state_(kInitial), accelerated_(accelerated()) {}

void Sha256::blocks(const std::uint8_t* data, std::size_t count) {
  // The choice is made per object, so useAcceleration(false) affects only this hash.
  if (accelerated_) {
    shaniBlocks(state_.data(), data, count);
  } else {
    portableBlocks(state_.data(), data, count);
  }
}

void Sha256::update(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  total_ += length;
  // A partial block is filled first so the input stays in order. With 60 bytes pending and 10
  // arriving, 4 complete the block and 6 are left for the code below.
  if (pendingLength_ > 0) {
    const std::size_t take = std::min(length, pending_.size() - pendingLength_);
    std::memcpy(pending_.data() + pendingLength_, bytes, take);
    pendingLength_ += take;
    bytes += take;
    length -= take;
    // When the new bytes did not fill the block, length is now 0 and nothing else is left.
    if (pendingLength_ < pending_.size()) return;
    blocks(pending_.data(), 1);
    pendingLength_ = 0;
  }
  // With nothing pending, 130 bytes give two blocks hashed straight from the input and 2 bytes
  // kept for later.
  if (length >= 64) {
    blocks(bytes, length / 64);
    bytes += length / 64 * 64;
    length %= 64;
  }
  std::memcpy(pending_.data(), bytes, length);
  pendingLength_ = length;
}

std::array<std::uint8_t, 32> Sha256::finish() {
  // The length is appended in bits, so total_ counts bytes and is multiplied by 8 here.
  const std::uint64_t bits = total_ * 8;
  std::uint8_t tail[128] = {};
  std::memcpy(tail, pending_.data(), pendingLength_);
  tail[pendingLength_] = 0x80;
  // The 0x80 byte and the 8-byte length must fit after the data. With 55 pending bytes, 55 + 1 + 8
  // = 64 fits one block; with 56 it is 65, so two blocks are hashed, with zeros between data and
  // length.
  const std::size_t length = pendingLength_ + 1 + 8 <= 64 ? 64 : 128;
  // The length goes into the last 8 bytes, most significant byte first; tail was zero-filled, so
  // the gap holds zeros.
  for (int i = 0; i < 8; ++i) tail[length - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  blocks(tail, length / 64);
  std::array<std::uint8_t, 32> out{};
  // Each state word is written most significant byte first, giving 32 bytes.
  for (int i = 0; i < 8; ++i) {
    out[4 * i] = static_cast<std::uint8_t>(state_[i] >> 24);
    out[4 * i + 1] = static_cast<std::uint8_t>(state_[i] >> 16);
    out[4 * i + 2] = static_cast<std::uint8_t>(state_[i] >> 8);
    out[4 * i + 3] = static_cast<std::uint8_t>(state_[i]);
  }
  return out;
}

std::string Sha256::finishHex() {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  // Two lowercase hex digits per byte, high half first, so the result is always 64 characters.
  for (std::uint8_t byte : finish()) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Hashes one buffer in a single call; it uses the acceleration choice made for a new object.
std::string Sha256::hex(const void* data, std::size_t length) {
  Sha256 hash;
  hash.update(data, length);
  return hash.finishHex();
}

}  // namespace vantor::common
