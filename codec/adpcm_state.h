// The codec's ADPCM state record: one step size and signal estimate per coding direction,
// and one pole-zero predictor shared by all four directions. Every field is a signed 16-bit
// value; a fresh record holds the values the codec starts from when the library is loaded.
#pragma once

#include <cstdint>

namespace tavo100 {

struct AdpcmDirection {
  int16_t yu = 544;  // step size, kept within 544..5120
  int16_t se = 0;    // signal estimate for the next sample
};

struct AdpcmState {
  AdpcmDirection enc4;
  AdpcmDirection dec4;
  AdpcmDirection enc3;
  AdpcmDirection dec3;

  // The shared predictor.
  int16_t sl = 0;       // predictor output of the last update
  int16_t szl = 0;      // zero-section part of sl
  int16_t dlt[7] = {};  // quantized differences, dlt[0] the newest
  int16_t rlt[3] = {};  // reconstructed signal history
  int16_t plt[3] = {};  // partial reconstructed signal history
  int16_t al[3] = {};   // pole coefficients al[1], al[2] (al[0] unused)
  int16_t bl[7] = {};   // zero coefficients bl[1..6] (bl[0] unused)
};

}  // namespace tavo100
