// The stereo test the voice data panel makes before it lists a WAV file: the 16-bit
// little-endian value at file offset 22 (the channel count of a format chunk that directly
// follows the RIFF header) is 2. A file too short to hold that value is not taken for stereo;
// the codec judges it when the job runs.
#pragma once

#include <optional>
#include <string>

namespace vantor::voicegen {

// Nothing when the file cannot be opened.
std::optional<bool> IsStereoWave(const std::string& path);

// "%s : Stereo File is not supported.\nUse mono wave file." with the file's name and extension.
std::string stereoMessage(const std::string& fileName);

}  // namespace vantor::voicegen
