// The encoder's inner loop for whole blocks. Same arithmetic as the core, reorganised for
// speed: all state in registers, and the quantizer and inverse quantizer read from one table
// row per step size. A row holds, for step size y (indexed by y >> 2), the smallest difference
// magnitude that reaches each decision level, and the reconstructed magnitude of each index,
// both computed from the core's own functions. Checked against the core sample by sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/adpcm_state.h"
#include "codec/bit_packing.h"

namespace tavo100 {

// Encodes n samples with the 4-bit (Bits = 4) or 3-bit (Bits = 3) encoder direction and
// packs the codes; returns the end of the bytes written.
template <int Bits>
uint8_t* encodeRun(AdpcmState& state, BitPacker& packer, const int16_t* x, size_t n, uint8_t* out);

extern template uint8_t* encodeRun<4>(AdpcmState&, BitPacker&, const int16_t*, size_t, uint8_t*);
extern template uint8_t* encodeRun<3>(AdpcmState&, BitPacker&, const int16_t*, size_t, uint8_t*);

}  // namespace tavo100
