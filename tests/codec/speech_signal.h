// A deterministic speech-like test signal: a voiced source with a gliding pitch, shaped by two
// moving formant resonators, in syllables with pauses, with some noisy (fricative) stretches.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tavo100::testing {

inline std::vector<int16_t> speechLikeSignal(size_t count, double rate = 8000.0, double peak = 20000.0) {
  std::vector<double> v(count);
  const double pi = 3.14159265358979323846;
  double phase = 0;
  uint32_t noise = 12345;
  double y1[2] = {}, y2[2] = {};  // two resonators
  for (size_t n = 0; n < count; ++n) {
    const double t = n / rate;
    const double f0 = 140 + 50 * std::sin(2 * pi * 0.7 * t) + 20 * std::sin(2 * pi * 3.1 * t);
    phase += f0 / rate;
    if (phase >= 1) phase -= 1;
    // Glottal-like pulse: a quickly decaying wave each period.
    double source = std::exp(-8 * phase) * std::sin(2 * pi * phase) - 0.1;
    noise = noise * 1664525u + 1013904223u;
    const double white = static_cast<double>(noise >> 8) / (1u << 24) - 0.5;
    const double syllable = std::sin(2 * pi * 2.3 * t);
    const bool fricative = std::sin(2 * pi * 0.45 * t) > 0.8;
    if (fricative) source = 0.6 * white;
    // Formants wander between vowels.
    const double formants[2] = {600 + 250 * std::sin(2 * pi * 1.1 * t), 1500 + 600 * std::sin(2 * pi * 0.8 * t + 1)};
    double out = 0;
    for (int k = 0; k < 2; ++k) {
      const double r = 0.95;
      const double a1 = 2 * r * std::cos(2 * pi * formants[k] / rate);
      const double a2 = -r * r;
      const double y = source + a1 * y1[k] + a2 * y2[k];
      y2[k] = y1[k];
      y1[k] = y;
      out += y / (k + 1);
    }
    const double envelope = syllable > 0 ? std::pow(syllable, 0.5) : 0.02;
    v[n] = out * envelope + 0.002 * white;
  }
  double maxAbs = 1e-9;
  for (double x : v) maxAbs = std::max(maxAbs, std::fabs(x));
  std::vector<int16_t> samples(count);
  for (size_t n = 0; n < count; ++n) samples[n] = static_cast<int16_t>(std::lround(v[n] / maxAbs * peak));
  return samples;
}

// Signal-to-noise ratio in dB of `decoded` against `reference`.
inline double snrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded) {
  double signal = 0, error = 0;
  const size_t n = std::min(reference.size(), decoded.size());
  for (size_t k = 0; k < n; ++k) {
    const double r = reference[k];
    signal += r * r;
    error += (r - decoded[k]) * (r - decoded[k]);
  }
  return 10 * std::log10(signal / std::max(error, 1e-9));
}

}  // namespace tavo100::testing
