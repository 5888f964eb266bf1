/*
 * Parses a RIFF WAVE header through a seekable ByteReader. It checks "RIFF" and "WAVE", then walks
 * the chunks from offset 12 with readChunkHeader, skipping each by its padded size until it
 * reaches "fmt ". It reads the format fields from that chunk, then walks on to "data" and records
 * the offset and size of that chunk. Every failure goes through fail, which writes the report text
 * into the header and clears ok.
 */
#include "codec/wav_header.h"

#include <stdio.h>
#include <string.h>

namespace tavo100 {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM as stored in the file.
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Both helpers read little-endian values, the byte order RIFF uses.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Chunk {
  char id[5] = {};
  uint32_t size = 0;
};

// Reads the chunk header at position; advances position past it.
bool readChunkHeader(ByteReader& in, uint64_t& position, Chunk& chunk) {
  uint8_t raw[8];
  // Each chunk is reached by seeking, so the bytes of skipped chunks are never read.
  if (!in.seek(position) || in.read(raw, 8) != 8) return false;
  memcpy(chunk.id, raw, 4);
  chunk.size = le32(raw + 4);
  position += 8;
  return true;
}

// Example: size 17 becomes 18, while 16 stays 16; the widening to 64 bits keeps 0xFFFFFFFF from
// wrapping to 0.
uint64_t padded(uint32_t size) { return static_cast<uint64_t>(size) + (size & 1u); }

// Exactly one argument is formatted: text when it is non-null, value otherwise, so format must
// hold the matching %s or %d.
WavHeader fail(WavHeader& h, const char* format, const char* text, int value) {
  if (text != nullptr) {
    snprintf(h.failure, sizeof h.failure, format, text);
  } else {
    snprintf(h.failure, sizeof h.failure, format, value);
  }
  h.ok = false;
  return h;
}

}  // namespace

WavHeader readWavHeader(ByteReader& in) {
  WavHeader h;
  uint8_t raw[40] = {};
  // id[4] stays zero, so %s prints at most four bytes.
  char id[5] = {};

  // Zeroing on a failed seek or read makes the comparison fail instead of testing stale bytes; raw
  // starts zeroed, so a short read also leaves zeros.
  if (!in.seek(0) || in.read(raw, 8) < 0) memset(raw, 0, 8);
  memcpy(id, raw, 4);
  if (memcmp(id, "RIFF", 4) != 0) return fail(h, "Incorrect Wave format :\n\tRIFF ID : %s\n", id, 0);

  memset(raw, 0, 4);
  if (in.read(raw, 4) < 0) memset(raw, 0, 4);
  memcpy(id, raw, 4);
  if (memcmp(id, "WAVE", 4) != 0) return fail(h, "Incorrect Wave format :\n\tgroupID : %s\n", id, 0);

  uint64_t position = 12;
  Chunk chunk;
  for (;;) {
    if (!readChunkHeader(in, position, chunk)) {
      return fail(h, "Incorrect Wave format :\n\tno fmt chunk\n", nullptr, 0);
    }
    if (memcmp(chunk.id, "fmt ", 4) == 0) break;
    position += padded(chunk.size);
  }
  const uint32_t fmtSize = chunk.size;
  // readChunkHeader has just read the chunk header, so this read takes the first 16 bytes of the
  // chunk body.
  if (fmtSize < 16 || in.read(raw, 16) != 16) {
    return fail(h, "Incorrect Wave format :\n\tfmt chunk too short\n", nullptr, 0);
  }
  h.formatTag = le16(raw);
  h.channels = le16(raw + 2);
  h.sampleRate = le32(raw + 4);
  h.bitsPerSample = le16(raw + 14);

  bool pcm = h.formatTag == kFormatPcm;
  // Tag 0xFFFE counts as PCM only when the chunk holds at least 40 bytes and bytes 24 to 39 match
  // the PCM sub-format.
  if (h.formatTag == kFormatExtensible && fmtSize >= 40 && in.read(raw + 16, 24) == 24) {
    pcm = memcmp(raw + 24, kPcmSubFormat, 16) == 0;
  }
  if (!pcm) return fail(h, "Unsupported format : FormatTag - %d\n", nullptr, h.formatTag);

  // The chunk is skipped by its declared padded size, however many of its bytes were read.
  position += padded(fmtSize);
  for (;;) {
    if (!readChunkHeader(in, position, chunk)) {
      return fail(h, "Incorrect Wave format :\n\tno data chunk\n", nullptr, 0);
    }
    if (memcmp(chunk.id, "data", 4) == 0) break;
    position += padded(chunk.size);
  }
  // position already stands past the data chunk's 8-byte header.
  h.dataOffset = position;
  h.dataSize = chunk.size;

  // Channels are checked only after the data chunk is found, so a file lacking both reports the
  // missing data chunk.
  if (h.channels != 1 && h.channels != 2) {
    return fail(h, "Wave file has too many channels : %d\n", nullptr, h.channels);
  }
  in.seek(h.dataOffset);
  h.ok = true;
  return h;
}

bool hasWavEnding(const char* path) {
  const size_t n = strlen(path);
  // Only the last three characters are compared, so "song.WAV" matches, and so does "x.mywav".
  if (n < 3) return false;
  const char* end = path + n - 3;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(end[0]) == 'w' && lower(end[1]) == 'a' && lower(end[2]) == 'v';
}

}  // namespace tavo100
