// Writes the voice data package and its table source file from the encoded files of a job,
// in the job's order of steps, posting progress to the voice data panel as it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/message_boxes.h"
#include "voicegen/voice_job_settings.h"

namespace vantor::voicegen {

struct VoiceOutputPaths {
  std::string package;  // the folder of the last encoded file, then the output name
  std::string table;    // the package path up to and including its last '.', then "h"
};

VoiceOutputPaths voiceOutputPaths(const std::string& lastEncodedPath, const std::string& outputName);

// The message of every file that cannot be created or opened.
inline constexpr const char* kTmpFileMessage = "Tmp File could not be opened !\n";

// Writes both files for `encodedPaths` (one per WAV file of `settings`, in list order) and
// deletes each encoded file after copying it when TempFileClean is set. Failures are shown
// through `boxes`; returns true when both files are complete.
bool writeVoicePackage(const VoiceJobSettings& settings, std::uint32_t start,
                       const std::vector<std::string>& encodedPaths, common::MessageBoxes& boxes);

}  // namespace vantor::voicegen
