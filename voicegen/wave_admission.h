// Whether a WAV file may join the voice job's list, decided once for the voice data panel and
// for `vantor voice`: the file must be a mono PCM wave file of 8 or 16 bits per sample with a
// "data" chunk, which is what the codec library encodes (it takes stereo too, but encodes only
// the first channel, so the list refuses it).
#pragma once

#include <cstdint>
#include <string>

#include "voicegen/voice_job_settings.h"

namespace vantor::voicegen {

enum class WaveVerdict {
  Listed,      // the row may be listed
  Refused,     // not a file the codec takes; the other files chosen with it are still added
  Unreadable,  // cannot be opened, or no sampling rate can be read; the adding ends here
};

struct WaveAdmission {
  WaveVerdict verdict = WaveVerdict::Unreadable;
  WaveRow row;               // Listed: the path, the file's sampling rate and the bits asked for
  std::uint64_t length = 0;  // Listed: the file's length in bytes
  std::string message;       // otherwise: why, naming the file
};

// Looks at the WAV file at `path`. A file that is not what the codec takes is named by
// `shownName` (the panel shows its display name, Hello.WAV; the command line its path); one
// that cannot be read is named by its path.
WaveAdmission admitWaveFile(const std::string& path, const std::string& shownName, int bits = 4);

}  // namespace vantor::voicegen
