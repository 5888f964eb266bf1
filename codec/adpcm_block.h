// Whole blocks of samples through the encoder, memory to memory: the 0.98 input scaling, the
// ADPCM core (or the 12-bit linear code) and the bit packing. Produces exactly what calling
// Encode4Bit / Encode3Bit and BitPacker::put sample by sample produces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/adpcm_state.h"
#include "codec/bit_packing.h"

namespace tavo100 {

enum class Coding { Adpcm4, Adpcm3, Linear12 };

inline int codeWidth(Coding coding) {
  return coding == Coding::Adpcm4 ? 4 : coding == Coding::Adpcm3 ? 3 : 12;
}

// The input scaling: the sample times 0.98 in double precision, truncated towards zero.
inline int16_t scalePcm16(int16_t sample) { return static_cast<int16_t>(static_cast<int>(sample * 0.98)); }
// 8-bit samples: (byte - 128) times 0.98, truncated, then brought to 16 bits.
inline int16_t scalePcm8(uint8_t sample) {
  return static_cast<int16_t>(static_cast<int>((sample - 128) * 0.98) * 256);
}

// Bytes that encoding n samples can produce at most.
inline size_t maxPackedBytes(size_t n) { return n * 12 / 8 + 2; }

// Encodes n already scaled samples and packs their codes; returns the end of the bytes
// written to out.
uint8_t* encodeScaled(AdpcmState& state, BitPacker& packer, Coding coding, const int16_t* x,
                      size_t n, uint8_t* out);

// Scales n 16-bit samples, encodes and packs them.
uint8_t* encodePcm16(AdpcmState& state, BitPacker& packer, Coding coding, const int16_t* pcm,
                     size_t n, uint8_t* out);

}  // namespace tavo100
