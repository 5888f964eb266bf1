// Arbitrary bytes as an encoder input named "*.wav": the header walk, then the conversion of
// the samples it finds, with each coding. Beyond the sanitizers' checks, the number of bytes
// written must follow from the number of frames whose first sample the input holds. The same bytes taken
// as samples must encode alike through the block encoder and the sample-by-sample core.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "codec/adpcm_block.h"
#include "codec/adpcm_core.h"
#include "codec/byte_io.h"
#include "codec/codec_stream.h"
#include "codec/wav_header.h"

using namespace tavo100;

namespace {

// Packed bytes for `frames` codes of `width` bits, the last byte completed with zero codes.
uint64_t packedBytes(uint64_t frames, int width) {
  if (width == 4) return (frames + 1) / 2;
  if (width == 3) return (frames + 7) / 8 * 3;
  return (frames + 1) / 2 * 3;
}

void checkBlockEncoderAgainstCore(const uint8_t* data, size_t size) {
  constexpr size_t kMax = 2048;
  int16_t x[kMax];
  const size_t n = size / 2 < kMax ? size / 2 : kMax;
  for (size_t k = 0; k < n; ++k) x[k] = static_cast<int16_t>(data[2 * k] | (data[2 * k + 1] << 8));
  for (Coding coding : {Coding::Adpcm4, Coding::Adpcm3}) {
    AdpcmState fast, core;
    BitPacker fastPacker, corePacker;
    uint8_t fastOut[maxPackedBytes(kMax)], coreOut[maxPackedBytes(kMax)];
    const uint8_t* fastEnd = encodeScaled(fast, fastPacker, coding, x, n, fastOut);
    uint8_t* coreEnd = coreOut;
    for (size_t k = 0; k < n; ++k) {
      const int code = coding == Coding::Adpcm4 ? Encode4Bit(core, x[k]) : Encode3Bit(core, x[k]);
      coreEnd = corePacker.put(static_cast<uint32_t>(code), codeWidth(coding), coreEnd);
    }
    if (fastEnd - fastOut != coreEnd - coreOut || memcmp(fastOut, coreOut, coreEnd - coreOut) != 0 ||
        memcmp(&fast, &core, sizeof fast) != 0) {
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkBlockEncoderAgainstCore(data, size);
  ByteReader in = ByteReader::fromMemory(data, size);
  const WavHeader header = readWavHeader(in);
  if (!header.ok) {
    if (header.failure[0] == '\0') abort();  // every failure carries its report
    return 0;
  }
  if (header.channels != 1 && header.channels != 2) abort();
  if (header.bitsPerSample != 8 && header.bitsPerSample != 16) return 0;

  SampleLayout layout;
  layout.channels = header.channels;
  layout.bitsPerSample = header.bitsPerSample;
  layout.limited = true;
  layout.dataSize = header.dataSize;
  const uint64_t sampleBytes = static_cast<uint64_t>(layout.bitsPerSample / 8);
  const uint64_t frameBytes = static_cast<uint64_t>(layout.channels) * sampleBytes;
  const uint64_t available = header.dataOffset < size ? size - header.dataOffset : 0;
  const uint64_t dataBytes = available < header.dataSize ? available : header.dataSize;
  // A frame counts while its first sample is there.
  const uint64_t frames = (dataBytes + frameBytes - sampleBytes) / frameBytes;

  for (Coding coding : {Coding::Adpcm4, Coding::Adpcm3, Coding::Linear12}) {
    CodecState state;
    ByteReader samples = ByteReader::fromMemory(data, size);
    samples.seek(header.dataOffset);
    ByteWriter out = ByteWriter::toNothing();
    if (encodeStream(state, layout, coding, samples, out) != StreamResult::Ok) abort();
    if (out.written() != packedBytes(frames, codeWidth(coding))) abort();
    if (state.packer.count != 0) abort();
  }
  return 0;
}
