// Writes the voice data package and its table source file from the encoded files of a job,
// in the job's order of steps, posting progress to the voice data panel as it goes. Both files
// are written under temporary names and renamed into place together once both are complete;
// a failure or a stop leaves neither (and an earlier package of that name as it was).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/message_boxes.h"
#include "voicegen/voice_job_panel.h"
#include "voicegen/voice_job_settings.h"

namespace vantor::voicegen {

struct VoiceOutputPaths {
  std::string package;  // the output name when it is an absolute path; otherwise the folder
                        // of the last encoded (or WAV) file, then the output name
  std::string table;    // the package path up to and including its last '.', then "h"
};

VoiceOutputPaths voiceOutputPaths(const std::string& lastEncodedPath, const std::string& outputName);

// The first line of the message of every file that cannot be created or opened.
inline constexpr const char* kTmpFileMessage = "Tmp File could not be opened !\n";

// Writes both files for `encodedPaths` (one per WAV file of `settings`, in list order). The
// encoded files are left as they are. A package whose entries do not fit the 3-byte fields is
// refused before anything is written, naming the first file that does not fit. Failures are
// shown through `boxes`; returns true when both files are in place. `stop`, when set, ends the
// writing early (no message). Progress goes to `panel` when there is one.
bool writeVoicePackage(const VoiceJobSettings& settings, std::uint32_t start,
                       const std::vector<std::string>& encodedPaths, common::MessageBoxes& boxes,
                       const std::atomic<bool>* stop = nullptr, VoiceJobPanel* panel = nullptr);

}  // namespace vantor::voicegen
