/*
 * Builds the refusal message for a stereo WAV file, beginning with the file's name.
 */
#include "voicegen/wave_stereo_check.h"

namespace vantor::voicegen {

std::string stereoMessage(const std::string& fileName) {
  return fileName + " : Stereo File is not supported.\nUse mono wave file.";
}

}  // namespace vantor::voicegen
