/*
 * Whole-file reading and writing for tests, plus builders for two tiny media fixtures. Both write
 * calls go through one routine that makes the parent folder, truncates the file and throws if the
 * stream failed at any point. The builders size the buffer first, fill header fields with a
 * little-endian 32-bit writer, then add pixels or samples.
 */
#include "tests/support/test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantor::test {

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open starts at its end, so the result is empty.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

void writeWhole(const std::string& path, const char* data, std::size_t size) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  // Closing before the check makes a failed final flush count as a write failure.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void writeBytes(const std::string& path, const Bytes& bytes) {
  writeWhole(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void writeText(const std::string& path, const std::string& text) { writeWhole(path, text.data(), text.size()); }

namespace {

void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

Bytes redBmp(int width, int height) {
  // Each row is padded up to a multiple of four bytes: width 5 needs 15 bytes, rounded up to 18.
  const int row = (width * 3 + 3) / 4 * 4;
  const int size = 54 + row * height;
  Bytes bmp(static_cast<std::size_t>(size), 0);
  bmp[0] = 'B', bmp[1] = 'M';
  put32(bmp, 2, static_cast<std::uint32_t>(size));
  put32(bmp, 10, 54);
  put32(bmp, 14, 40);
  put32(bmp, 18, static_cast<std::uint32_t>(width));
  put32(bmp, 22, static_cast<std::uint32_t>(height));
  bmp[26] = 1, bmp[28] = 24;
  for (int y = 0; y < height; ++y) {
    // Only the third byte of each pixel is set, the red one in B, G, R order; padding bytes stay
    // zero.
    for (int x = 0; x < width; ++x) bmp[static_cast<std::size_t>(54 + y * row + x * 3 + 2)] = 0xFF;  // B, G, R
  }
  return bmp;
}

Bytes squareWaveWav(std::uint32_t samples) {
  Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
               1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
  // The header is 44 bytes, so this field comes to the total size minus 8: 100 samples give 200
  // data bytes and 236 here.
  put32(wav, 4, 36 + samples * 2);
  put32(wav, 40, samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i) {
    // Ten samples at +8000, then ten at -8000, giving a period of 20 samples, each stored low byte
    // first.
    const auto s = static_cast<std::int16_t>((i % 20 < 10 ? 1 : -1) * 8000);
    wav.push_back(static_cast<std::uint8_t>(s));
    wav.push_back(static_cast<std::uint8_t>(s >> 8));
  }
  return wav;
}

}  // namespace vantor::test
