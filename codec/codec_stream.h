// The conversions of the two entry points, between a byte reader and a byte writer: samples
// to packed code words (encoder) and packed code words to 16-bit little-endian samples
// (decoder), through the library-wide codec state.
#pragma once

#include <cstdint>

#include "codec/adpcm_block.h"
#include "codec/adpcm_state.h"
#include "codec/bit_packing.h"
#include "codec/byte_io.h"

namespace tavo100 {

// Everything the library keeps from call to call.
struct CodecState {
  AdpcmState adpcm;
  BitPacker packer;      // the encoder's accumulator, empty after each completed call
  BitUnpacker unpacker;  // the decoder's accumulator, may keep bits for the next call
};

struct SampleLayout {
  int channels = 1;        // 1 or 2; in stereo only the first sample of a frame is encoded
  int bitsPerSample = 16;  // 8 (unsigned) or 16 (signed little-endian)
  bool limited = false;    // false: convert up to the end of the input
  uint32_t dataSize = 0;   // bytes of samples when limited
};

enum class StreamResult { Ok, ReadFailed, WriteFailed };

// Converts whole frames from the reader's position until the end of the input or of the data
// (a trailing partial frame is dropped), then completes the last byte with zero codes.
StreamResult encodeStream(CodecState& state, const SampleLayout& layout, Coding coding,
                          ByteReader& in, ByteWriter& out);

// Decodes every complete code word of width 4 or 3 (Adpcm4 / Adpcm3), using the bits left over
// by the previous call first.
StreamResult decodeStream(CodecState& state, Coding coding, ByteReader& in, ByteWriter& out);

}  // namespace tavo100
