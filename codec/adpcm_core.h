// The ADPCM core: one linear 16-bit sample to one 4-bit or 3-bit sign-magnitude code word
// and back. G.726's adaptive quantizer and step size (fast scale factor only) with G.722's
// lower-band pole-zero predictor, shared by all directions. Bit exact: every stored quantity
// is a 16-bit value that wraps; intermediate results are 32-bit; right shifts are arithmetic.
#pragma once

#include <cstdint>

#include "codec/adpcm_state.h"

namespace tavo100 {

// Sample in (already scaled by the caller), code 0..15 out; updates state.enc4.
int Encode4Bit(AdpcmState& state, int16_t sample);
// Low 4 bits of code in, sample out (six low bits clear); updates state.dec4.
int16_t Decode4Bit(AdpcmState& state, int code);
// Sample in, code 0..7 out; updates state.enc3.
int Encode3Bit(AdpcmState& state, int16_t sample);
// Low 3 bits of code in, sample out; updates state.dec3.
int16_t Decode3Bit(AdpcmState& state, int code);

// Magnitude index of difference d against the step size y (count decision levels, ascending),
// with the sign bit (count + 1: 8 for 4-bit, 4 for 3-bit) set when d < 0.
int Quantize(int16_t d, int y, const int16_t* levels, int count);
// Quantized difference for a log magnitude at step size y; negated when negative != 0.
int16_t Reconstruct(int negative, int logMagnitude, int y);
// Feeds one quantized difference to the shared predictor; returns the new estimate sl.
int16_t UpdatePredictor(AdpcmState& state, int dq);

// The step-size update after a code of magnitude weight w (already scaled for the width).
inline int16_t NextStepSize(int y, int weight) {
  int yu = static_cast<int16_t>(y + ((weight - y) >> 5));
  yu = yu < 544 ? 544 : yu;
  return static_cast<int16_t>(yu > 5120 ? 5120 : yu);
}

// Log-domain value of a difference magnitude (0..32767): (exponent << 7) + 7-bit mantissa.
inline int LogOfMagnitude(int m) {
  int e = 0;
  while (e < 14 && (m >> 1) >= (1 << e)) ++e;
  return (e << 7) + (((m << 7) >> e) & 0x7F);
}

}  // namespace tavo100
