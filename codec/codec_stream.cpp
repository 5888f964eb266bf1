/*
 * Streams samples through the ADPCM coder in blocks of at most 4096 raw bytes. encodeStream reads
 * whole frames and keeps only the first channel's sample of each, scaled by scalePcm16 or
 * scalePcm8. It encodes them with encodeScaled through the persistent packer and writes the packed
 * bytes. decodeStream feeds bytes into the unpacker until a full code word is available, decodes
 * it and buffers the result as 16-bit little-endian output. Both read and update a CodecState that
 * the caller keeps from call to call.
 */
#include "codec/codec_stream.h"

#include "codec/adpcm_core.h"

namespace tavo100 {
namespace {

constexpr size_t kRawBytes = 4096;

// The step skips the other channel's bytes in stereo, and each 16-bit sample is assembled
// little-endian from its two bytes.
void scaleFrames(const SampleLayout& layout, const uint8_t* raw, size_t frames, int16_t* x) {
  if (layout.bitsPerSample == 16) {
    const size_t step = 2 * static_cast<size_t>(layout.channels);
    for (size_t k = 0; k < frames; ++k) {
      const uint8_t* p = raw + k * step;
      x[k] = scalePcm16(static_cast<int16_t>(p[0] | (p[1] << 8)));
    }
  } else {
    const size_t step = static_cast<size_t>(layout.channels);
    for (size_t k = 0; k < frames; ++k) x[k] = scalePcm8(raw[k * step]);
  }
}

}  // namespace

StreamResult encodeStream(CodecState& state, const SampleLayout& layout, Coding coding,
                          ByteReader& in, ByteWriter& out) {
  const size_t sampleBytes = static_cast<size_t>(layout.bitsPerSample / 8);
  const size_t frameBytes = static_cast<size_t>(layout.channels) * sampleBytes;
  // A frame counts while its first sample is there: in stereo the data (or the file) may end
  // after the first sample of the last frame, which is still converted.
  const auto framesIn = [&](uint64_t bytes) { return (bytes + frameBytes - sampleBytes) / frameBytes; };
  // Example: 16-bit stereo with dataSize 10 gives (10 + 4 - 2) / 4 = 3 frames, the third holding
  // only its first sample.
  uint64_t framesLeft = layout.limited ? framesIn(layout.dataSize) : UINT64_MAX;
  // With 16-bit stereo, frameBytes is 4, so a block holds 1024 frames; x needs at most 4096
  // entries, which is the 8-bit mono case.
  const size_t framesPerBlock = kRawBytes / frameBytes;

  uint8_t raw[kRawBytes];
  int16_t x[kRawBytes];
  uint8_t packed[maxPackedBytes(kRawBytes)];

  while (framesLeft > 0) {
    const size_t want = (framesLeft < framesPerBlock ? framesLeft : framesPerBlock) * frameBytes;
    const long got = in.read(raw, want);
    if (got < 0) {
      // The packer is emptied on failure so a half-filled byte does not carry into the next call.
      state.packer = BitPacker();
      return StreamResult::ReadFailed;
    }
    const size_t frames = static_cast<size_t>(framesIn(static_cast<uint64_t>(got)));
    scaleFrames(layout, raw, frames, x);
    uint8_t* end = encodeScaled(state.adpcm, state.packer, coding, x, frames, packed);
    if (!out.write(packed, end - packed)) {
      state.packer = BitPacker();
      return StreamResult::WriteFailed;
    }
    framesLeft -= frames;
    // A short read means the input has ended, even when the data size allows more frames.
    if (static_cast<size_t>(got) < want) break;
  }
  // Whatever code bits are still waiting are completed into a final byte and written, and the
  // writer is flushed.
  uint8_t* end = state.packer.flush(codeWidth(coding), packed);
  if (!out.write(packed, end - packed) || !out.flush()) return StreamResult::WriteFailed;
  return StreamResult::Ok;
}

StreamResult decodeStream(CodecState& state, Coding coding, ByteReader& in, ByteWriter& out) {
  // Every coding other than Adpcm3, including Linear12, is decoded as 4-bit.
  const bool four = coding != Coding::Adpcm3;
  const int width = four ? 4 : 3;
  uint8_t raw[kRawBytes];
  size_t have = 0;
  size_t at = 0;
  uint8_t samples[kRawBytes];
  size_t used = 0;

  for (;;) {
    bool ended = false;
    // Bytes are moved into the unpacker only as needed; raw is refilled once all of it has been
    // consumed.
    while (state.unpacker.needsByte(width)) {
      if (at == have) {
        const long got = in.read(raw, sizeof raw);
        if (got < 0) return StreamResult::ReadFailed;
        if (got == 0) {
          ended = true;
          break;
        }
        have = static_cast<size_t>(got);
        at = 0;
      }
      state.unpacker.addByte(raw[at++]);
    }
    // At the end of the input, bits too few for a code word stay in the unpacker for the next
    // call.
    if (ended) break;
    const int code = static_cast<int>(state.unpacker.take(width));
    const int16_t v = four ? Decode4Bit(state.adpcm, code) : Decode3Bit(state.adpcm, code);
    samples[used++] = static_cast<uint8_t>(v);
    samples[used++] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    // 4096 bytes hold 2048 samples before they are written out.
    if (used == sizeof samples) {
      if (!out.write(samples, used)) return StreamResult::WriteFailed;
      used = 0;
    }
  }
  if (!out.write(samples, used) || !out.flush()) return StreamResult::WriteFailed;
  return StreamResult::Ok;
}

}  // namespace tavo100
