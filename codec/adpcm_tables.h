// Constant tables of the ADPCM core: the quantizer decision levels, the inverse quantizer's
// log magnitudes and the step-size weights, for 4-bit and 3-bit code words. Since the code
// words are sign-magnitude, each table covers the magnitudes only.
#pragma once

#include <cstdint>

namespace tavo100 {

inline constexpr int16_t DecisionLevels4[7] = {-124, 80, 178, 246, 300, 349, 400};
inline constexpr int16_t LogMagnitudes4[8] = {-2048, 4, 135, 213, 273, 323, 373, 425};
inline constexpr int16_t ScaleWeights4[8] = {-12, 18, 41, 64, 112, 198, 355, 1122};

inline constexpr int16_t DecisionLevels3[3] = {8, 218, 331};
inline constexpr int16_t LogMagnitudes3[4] = {-2048, 135, 273, 373};
inline constexpr int16_t ScaleWeights3[4] = {-128, 960, 4384, 18624};

// Step size limits.
inline constexpr int kMinStep = 544;
inline constexpr int kMaxStep = 5120;

}  // namespace tavo100
