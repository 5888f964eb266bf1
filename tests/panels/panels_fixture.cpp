/*
 * Makes the inputs the panel tests feed to the tool panels: shell tools run in a folder, 16-bit
 * PCM WAV bytes and Intel HEX text built by hand, and banded BMP pictures painted with Qt. The
 * small append helpers write little-endian integers and raw text into a byte vector for pcmWave,
 * while intelHex formats its records as text with snprintf.
 */
#include "tests/panels/panels_fixture.h"

#include <sys/wait.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vantor::panels_test {



// The command sits inside single quotes, so it must hold none itself; timeout kills it after 120
// s, and that, a death by signal or any non-zero exit gives false.
bool runIn(const std::string& dir, const std::string& command) {
  const std::string line = "cd '" + dir + "' && timeout 120 sh -c '" + command + "' >/dev/null 2>&1";
  const int raw = std::system(line.c_str());
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

namespace {
void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void putText(Bytes& b, const char* text) {
  for (const char* c = text; *c; ++c) b.push_back(static_cast<std::uint8_t>(*c));
}
}  // namespace

Bytes pcmWave(int channels, int rate, int samples) {
  // Sample bytes, e.g. 1 channel x 240000 samples x 2 = 480000; the RIFF size adds 36 for the
  // header bytes after that size field.
  const std::uint32_t data = static_cast<std::uint32_t>(samples * channels * 2);
  Bytes b;
  putText(b, "RIFF");
  put32(b, 36 + data);
  putText(b, "WAVEfmt ");
  put32(b, 16);
  put16(b, 1);
  put16(b, static_cast<unsigned>(channels));
  put32(b, static_cast<std::uint32_t>(rate));
  put32(b, static_cast<std::uint32_t>(rate * channels * 2));
  put16(b, static_cast<unsigned>(channels * 2));
  put16(b, 16);
  putText(b, "data");
  put32(b, data);
  // Sample i is (i*397) % 8000 - 4000, in -4000..3999, kept as 16-bit two's complement: i = 0 is
  // stored as 0xF060.
  for (int i = 0; i < samples * channels; ++i) put16(b, static_cast<unsigned>((i * 397) % 8000 - 4000) & 0xFFFF);
  return b;
}

std::string intelHex(const Bytes& data, std::uint32_t address) {
  std::string out;
  char line[64];
  for (std::size_t at = 0; at < data.size(); at += 16) {
    const std::size_t count = std::min<std::size_t>(16, data.size() - at);
    const std::uint32_t where = address + static_cast<std::uint32_t>(at);
    // The checksum is the two's complement of count, both address bytes, type 0 and the data, so
    // each record sums to 0 mod 256; only the low 16 address bits are written.
    unsigned sum = static_cast<unsigned>(count) + (where >> 8 & 0xFF) + (where & 0xFF);
    std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(count), where & 0xFFFF);
    out += line;
    for (std::size_t k = 0; k < count; ++k) {
      std::snprintf(line, sizeof line, "%02X", data[at + k]);
      out += line;
      sum += data[at + k];
    }
    std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out += line;
  }
  return out + ":00000001FF\r\n";
}

void writeBandedBmp(const std::string& path, int width, int height, std::uint32_t seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Seed 1 gives hues 47, 108, 169, 230 and 291 with values 120 to 220, in bands 8 px wide
      // that step every 6 px down.
      const int band = (x / 8 + y / 6) % 5;
      image.setPixel(x, y, QColor::fromHsv(static_cast<int>((seed * 47 + static_cast<std::uint32_t>(band) * 61) % 360),
                                           200, 120 + band * 25).rgb());
    }
  }
  image.save(QString::fromStdString(path), "BMP");
}

}  // namespace vantor::panels_test
