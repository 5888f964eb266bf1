// The image file of the HEX options: the flat image of an Intel HEX input, built in memory and
// written beside the input (under a temporary name, renamed into place when complete).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::headergen {

// " >> PATH: REASON\r\n", the line that follows a failure line and says what went wrong.
std::string reasonLine(const std::string& path, const std::string& reason);

struct HexImageResult {
  std::string failure;              // the report text that ends the conversion; empty on success
  std::vector<std::uint8_t> bytes;  // the image file's bytes: image[0 .. file length)
  bool ok() const { return failure.empty(); }
};

// Reads the HEX file at `hexPath` into the bytes of its image file.
HexImageResult readHexImage(const std::string& hexPath);

enum class ExistingFile { None, Same, Different };

// Whether a file at `path` exists already and holds other bytes than `bytes`.
ExistingFile compareExistingFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace vantor::headergen
