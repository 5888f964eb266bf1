// Reading and writing whole files in tests: the fixtures a test makes and the outputs it checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::test {

using Bytes = std::vector<std::uint8_t>;

// The whole file; empty when it cannot be read.
Bytes readBytes(const std::string& path);
std::string readText(const std::string& path);

// Creates or replaces the file with exactly these bytes, its folder made when missing. Throws
// when it cannot be written, so no test runs on a half-made fixture.
void writeBytes(const std::string& path, const Bytes& bytes);
void writeText(const std::string& path, const std::string& text);

// Small inputs for the generator commands: a 24-bit BMP of one red colour (rows bottom-up, each
// padded to four bytes), and a 16-bit mono WAV at 8000 Hz of a square wave.
Bytes redBmp(int width, int height);
Bytes squareWaveWav(std::uint32_t samples);

}  // namespace vantor::test
