/*
 * Sends a block of scaled samples to the fast encoder for its code width, or packs 12 bits of each
 * sample for Linear12. The PCM16 path first scales the samples in stack chunks of 256, and the
 * codec and packer state carry across chunks.
 */
#include "codec/adpcm_block.h"

#include "codec/adpcm_fast.h"

namespace tavo100 {

uint8_t* encodeScaled(AdpcmState& state, BitPacker& packer, Coding coding, const int16_t* x,
                      size_t n, uint8_t* out) {
  switch (coding) {
    case Coding::Adpcm4:
      return encodeRun<4>(state, packer, x, n, out);
    case Coding::Adpcm3:
      return encodeRun<3>(state, packer, x, n, out);
    case Coding::Linear12:
      // Shifting right by 4 keeps the top 12 bits, and the mask drops the sign extension.
      for (size_t k = 0; k < n; ++k) out = packer.put((x[k] >> 4) & 0xFFF, 12, out);
      break;
  }
  return out;
}

uint8_t* encodePcm16(AdpcmState& state, BitPacker& packer, Coding coding, const int16_t* pcm,
                     size_t n, uint8_t* out) {
  constexpr size_t kChunk = 256;
  int16_t scaled[kChunk];
  while (n > 0) {
    const size_t count = n < kChunk ? n : kChunk;
    for (size_t k = 0; k < count; ++k) scaled[k] = scalePcm16(pcm[k]);
    out = encodeScaled(state, packer, coding, scaled, count, out);
    pcm += count;
    n -= count;
  }
  return out;
}

}  // namespace tavo100
