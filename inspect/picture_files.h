// The files extraction writes: 8-bit RGB PNG pictures and 16-bit mono PCM WAV files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantor::inspect {

// PNG bytes of width x height RGB triples, row by row from the top.
std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> rgb);

// WAV bytes: RIFF, "fmt " (PCM, 1 channel, 16 bits, `rate`), "data" with the samples.
std::vector<std::uint8_t> encodeWav(std::uint32_t rate, std::span<const std::int16_t> samples);

}  // namespace vantor::inspect
