// Packages made in the test by the generators' own writers and layouts, with the C source
// tables that go with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::inspect::testing {

struct VoiceVariant {
  const char* name;
  bool nand;
  bool uart;
  bool save;
  std::uint32_t start;
};

struct BuiltPackage {
  std::vector<std::uint8_t> file;
  std::string table;
};

struct VoiceStream {
  std::vector<std::uint8_t> bytes;
  std::string fs;
  std::string nbit;
};

// Writes the streams as encoded files in `folder` and the package with writeVoicePackage.
BuiltPackage buildVoicePackage(const std::string& folder, const VoiceVariant& variant,
                               const std::vector<VoiceStream>& streams);

struct Picture {
  std::string path;
  int width;
  int height;
  std::vector<std::uint16_t> pixels;  // RGB 5-6-5 values, row by row
};

BuiltPackage buildImagePackage(const std::vector<Picture>& pictures, std::uint32_t address, bool nand, bool uart);

// Deterministic bytes for a stream.
std::vector<std::uint8_t> patternBytes(std::size_t length, unsigned seed);

}  // namespace vantor::inspect::testing
