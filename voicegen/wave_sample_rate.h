// Reads the sampling rate of a WAV file from its "fmt " chunk.
#pragma once

#include <cstdint>
#include <string>

namespace vantor::voicegen {

// The sampling rate in samples per second (the 32-bit little-endian value 4 bytes into the
// data of the first "fmt " chunk), or -1 when the file cannot be opened, is empty, has no
// complete "fmt " chunk before its end, or cannot be mapped.
// The chunks are walked from offset 12 (identifier, 32-bit little-endian size, data, one fill
// byte after data of odd size) and the walk never leaves the file.
// Throws ArchiveException (cause BadIndex, no file name) when bytes 0-3 are not "RIFF" or
// bytes 8-11 are not "WAVE", including files too short to hold them.
std::int64_t ReadWaveSampleRate(std::string path);

}  // namespace vantor::voicegen
