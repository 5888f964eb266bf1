// The RIFF WAVE header as the encoder reads it: "RIFF", size, "WAVE", then chunks of a 4-byte
// name and a 32-bit little-endian size, each padded to an even length. The "fmt " chunk's
// first 16 bytes hold format tag, channels, sample rate, byte rate, block align and bits per
// sample; the samples follow in the "data" chunk after "fmt ". Accepted: PCM (tag 1, or tag
// 0xFFFE with the PCM sub-format) with 1 or 2 channels. Bits per sample are checked later.
#pragma once

#include <cstdint>

#include "codec/byte_io.h"

namespace tavo100 {

struct WavHeader {
  bool ok = false;
  char failure[512] = {};  // the report when !ok

  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 0;
  uint64_t dataOffset = 0;  // where the samples start
  uint32_t dataSize = 0;    // bytes in the "data" chunk
};

// Walks the header from the reader's start; on success the reader stands at dataOffset.
WavHeader readWavHeader(ByteReader& in);

// True when path ends in "wav", in any letter case.
bool hasWavEnding(const char* path);

}  // namespace tavo100
