// The message of the stereo test the voice data panel makes before it lists a WAV file (the
// test itself is LookAtWaveFile, voicegen/wave_info.h).
#pragma once

#include <string>

namespace vantor::voicegen {

// "%s : Stereo File is not supported.\nUse mono wave file." with the file's name and extension.
std::string stereoMessage(const std::string& fileName);

}  // namespace vantor::voicegen
