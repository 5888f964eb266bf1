// The header of a RIFF WAVE file as the voice generator reads it: "RIFF", a size, "WAVE", then
// chunks of a 4-byte name, a 32-bit little-endian size and that many bytes, followed by one fill
// byte when the size is odd. The first "fmt " chunk's first 16 bytes hold the format tag, the
// channel count, the sampling rate, the byte rate, the block alignment and the bits per sample;
// the samples are in the first "data" chunk after it. The walk never reads past the file's end.
#pragma once

#include <cstdint>
#include <string>

#include "common/file_error.h"

namespace vantor::voicegen {

enum class WaveHeaderStatus {
  Ok,
  NotRiffWave,  // bytes 0-3 are not "RIFF" or bytes 8-11 not "WAVE" (or the file is too short)
  NoFormat,     // no "fmt " chunk with its 16 bytes before the end of the file
  NoData,       // no "data" chunk after the "fmt " chunk
};

struct WaveHeader {
  WaveHeaderStatus status = WaveHeaderStatus::NotRiffWave;
  // From the "fmt " chunk (NoData and Ok):
  std::uint16_t formatTag = 0;
  bool pcm = false;  // tag 1, or tag 0xFFFE (extensible) with the PCM sub-format
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t bitsPerSample = 0;
  // From the "data" chunk (Ok):
  std::uint32_t dataSize = 0;
};

// A WAV file looked at by its path: why it could not be read (a FIFO or a device is refused
// without being opened), else its length and its header.
struct WaveFile {
  common::FileError error;
  std::uint64_t length = 0;
  WaveHeader header;
};

WaveFile readWaveFile(const std::string& path);

// The sampling rate of the file's "fmt " chunk, or -1 when there is none: the file cannot be
// read, is empty, is not a RIFF WAVE file, or has no complete "fmt " chunk.
std::int64_t ReadWaveSampleRate(std::string path);

}  // namespace vantor::voicegen
