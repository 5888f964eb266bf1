#include "voicegen/wave_stereo_check.h"

#include "voicegen/wave_info.h"

namespace vantor::voicegen {

std::optional<bool> IsStereoWave(const std::string& path) {
  const WaveFileLook look = LookAtWaveFile(path);
  if (look.look == WaveLook::CannotOpen) return std::nullopt;
  return look.look == WaveLook::Stereo;
}

std::string stereoMessage(const std::string& fileName) {
  return fileName + " : Stereo File is not supported.\nUse mono wave file.";
}

}  // namespace vantor::voicegen
