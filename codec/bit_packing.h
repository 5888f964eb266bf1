// The code-word stream of the encoded files: code words of n bits (3, 4 or 12) packed least
// significant bit first into bytes. With 4-bit codes the first code of each pair is the low
// nibble. A stream that ends inside a byte is completed with zero codes of the same width.
#pragma once

#include <cstdint>

namespace tavo100 {

// The encoder's accumulator. Holds fewer than 8 bits between calls of put().
struct BitPacker {
  uint32_t buffer = 0;
  int count = 0;

  // Appends one code word of `width` bits; writes the completed bytes to out, returns the
  // advanced out.
  uint8_t* put(uint32_t code, int width, uint8_t* out) {
    buffer |= code << count;
    count += width;
    while (count >= 8) {
      *out++ = static_cast<uint8_t>(buffer);
      buffer >>= 8;
      count -= 8;
    }
    return out;
  }

  // Packs zero codes of `width` bits until no bit is left over (at most 8 codes).
  uint8_t* flush(int width, uint8_t* out) {
    while (count != 0) out = put(0, width, out);
    return out;
  }
};

// The decoder's accumulator. Bits left over at the end of one input (fewer than one code
// word) stay for the next input.
struct BitUnpacker {
  uint32_t buffer = 0;
  int count = 0;

  bool needsByte(int width) const { return count < width; }
  void addByte(uint8_t byte) {
    buffer |= static_cast<uint32_t>(byte) << count;
    count += 8;
  }
  uint32_t take(int width) {
    const uint32_t code = buffer & ((1u << width) - 1);
    buffer >>= width;
    count -= width;
    return code;
  }
};

}  // namespace tavo100
