#include "voicegen/wave_stereo_check.h"

#include <cstdio>

namespace vantor::voicegen {

std::optional<bool> IsStereoWave(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return std::nullopt;
  unsigned char head[24];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return got == sizeof head && (head[22] | head[23] << 8) == 2;
}

std::string stereoMessage(const std::string& fileName) {
  return fileName + " : Stereo File is not supported.\nUse mono wave file.";
}

}  // namespace vantor::voicegen
