/*
 * Builds whole PNG and WAV files in memory from raw RGB bytes or 16-bit samples. encodePng puts a
 * filter byte before each pixel row and deflates the rows with zlib at level 9. It then writes the
 * signature and the IHDR, IDAT and IEND chunks through chunk. encodeWav writes a fixed 44-byte
 * little-endian RIFF header followed by the samples.
 */
#include "inspect/picture_files.h"

#include <zlib.h>

#include <stdexcept>

namespace vantor::inspect {
namespace {

void put32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put16le(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Each chunk is a big-endian length and then its type and data. The CRC covers the type and data
// but not the length, so start is taken after the length. An empty IEND is checksummed over its
// four type bytes alone.
void chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  put32be(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put32be(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> rgb) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  // For example, width 4 and height 2 give rows of 12 bytes, so rgb must hold exactly 24 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != row * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("encodePng: pixel count does not match the size");
  }
  std::vector<std::uint8_t> raw;
  // Each row gains one filter byte, so 4x2 pixels become (12 + 1) * 2 = 26 bytes.
  raw.reserve((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    const auto* line = rgb.data() + row * static_cast<std::size_t>(y);
    raw.insert(raw.end(), line, line + row);
  }
  // compressBound gives the worst-case size. compress2 replaces packedSize with the bytes it
  // actually wrote, and the resize trims to that.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("encodePng: zlib failed");
  }
  packed.resize(packedSize);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put32be(ihdr, static_cast<std::uint32_t>(width));
  put32be(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  return png;
}

std::vector<std::uint8_t> encodeWav(std::uint32_t rate, std::span<const std::int16_t> samples) {
  // Each sample takes two bytes, so 1000 samples give a dataSize of 2000 and a file of 2044 bytes.
  const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataSize);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after this field: the 36 header bytes that follow it plus the
  // data.
  put32le(out, 36 + dataSize);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32le(out, 16);
  put16le(out, 1);  // PCM
  put16le(out, 1);  // mono
  put32le(out, rate);
  // The byte rate is rate * 2 because there is one channel of 2-byte samples. The next two fields
  // are the block align (2) and the bits per sample (16).
  put32le(out, rate * 2);
  put16le(out, 2);
  put16le(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32le(out, dataSize);
  // The cast keeps the two's-complement bits, so -1 is written as FF FF.
  for (const std::int16_t s : samples) put16le(out, static_cast<std::uint16_t>(s));
  return out;
}
}  // namespace vantor::inspect
