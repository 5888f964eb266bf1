// The library's two entry points. All state lives as long as the library stays loaded: the
// ADPCM state, both bit accumulators and the values the last call passed.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "codec/byte_io.h"
#include "codec/codec_stream.h"
#include "codec/report.h"
#include "codec/wav_header.h"

// extern "C" keeps the names unmangled, so the host can find "Encoder" and "Decoder" by symbol;
// default visibility exports them.
#define TAVO100_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Its single instance, g_library, is shared by both entry points and persists between calls.
struct Library {
  tavo100::CodecState codec;
  tavo100::NotifyFunction notify = nullptr;
  int reserved2 = 0;
  int* reserved3 = nullptr;
};

Library g_library;

// Each call overwrites the stored notify, so every report goes to the function the current call
// passed, which may be null.
void keepCallValues(void* notify, int reserved2, int* reserved3) {
  g_library.notify = reinterpret_cast<tavo100::NotifyFunction>(notify);
  g_library.reserved2 = reserved2;
  g_library.reserved3 = reserved3;
}

// Word 1 onwards while it begins with '-'; the last recognised option wins. The decoder says
// which coding each of its options selects as it reads it.
tavo100::Coding readOptions(int argc, char** argv, bool encoder) {
  tavo100::Coding coding = tavo100::Coding::Adpcm4;
  // Scanning stops at the first word that does not begin with '-' or at a null entry, so a path
  // beginning with '-' is also read as an option.
  for (int k = 1; k < argc && argv[k] != nullptr && argv[k][0] == '-'; ++k) {
    // For a lone "-", argv[k][1] is the terminating zero, which falls through to default.
    switch (argv[k][1]) {
      case '4':
        coding = tavo100::Coding::Adpcm4;
        if (!encoder) fputs("4-bit decoding...", stdout);
        break;
      case '3':
        coding = tavo100::Coding::Adpcm3;
        if (!encoder) fputs("3-bit decoding...", stdout);
        break;
      case '2':
        // The decoder ignores "-2" and keeps the coding chosen by an earlier option.
        if (encoder) coding = tavo100::Coding::Linear12;
        break;
      default:
        break;
    }
  }
  return coding;
}

bool havePaths(int argc, char** argv) {
  // argv[1] is the option and argv[2] and argv[3] are the paths; argv itself is checked for null
  // before it is indexed.
  if (argc >= 4 && argv != nullptr && argv[2] != nullptr && argv[3] != nullptr) return true;
  tavo100::report(g_library.notify, "Missing file names : an input and an output path are needed.\n");
  return false;
}

int openOutput(const char* path) {
  // O_TRUNC replaces an existing output, and the mode 0666 is narrowed by the process umask.
  return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int finish(int in, int out, tavo100::StreamResult result, const char* input, const char* output) {
  ::close(in);
  // close can report a delayed write error; it turns Ok into WriteFailed but never replaces an
  // earlier failure.
  if (::close(out) != 0 && result == tavo100::StreamResult::Ok) {
    result = tavo100::StreamResult::WriteFailed;
  }
  switch (result) {
    case tavo100::StreamResult::Ok:
      return 0;
    case tavo100::StreamResult::ReadFailed:
      tavo100::report(g_library.notify, "%s file could not be read.\n", input);
      return -1;
    case tavo100::StreamResult::WriteFailed:
      tavo100::report(g_library.notify, "%s file could not be written.\n", output);
      return -1;
  }
  return -1;
}

}  // namespace

TAVO100_EXPORT int Encoder(int argc, char** argv, void* /*reserved*/, void* notify, int reserved2,
                           int* reserved3) {
  using namespace tavo100;
  keepCallValues(notify, reserved2, reserved3);
  // notify is stored before the path check so that the missing-paths report reaches this call's
  // notify function.
  if (!havePaths(argc, argv)) return -1;
  const char* input = argv[2];
  const char* output = argv[3];

  const int in = ::open(input, O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    report(g_library.notify, "%s file not found to read.\n", input);
    return -1;
  }
  ByteReader reader = ByteReader::fromFile(in);
  SampleLayout layout;
  // Only names ending in "wav" are parsed as WAV; any other input is read from its first byte as
  // 16-bit mono with no size limit, SampleLayout's defaults.
  if (hasWavEnding(input)) {
    const WavHeader header = readWavHeader(reader);
    if (!header.ok) {
      report(g_library.notify, "%s", header.failure);
      ::close(in);
      return -1;
    }
    layout.channels = header.channels;
    layout.bitsPerSample = header.bitsPerSample;
    layout.limited = true;
    layout.dataSize = header.dataSize;
  }

  const int out = openOutput(output);
  if (out < 0) {
    report(g_library.notify, "%s file not found to read.\n", input);
    ::close(in);
    return -1;
  }
  const Coding coding = readOptions(argc, argv, true);
  // Bits per sample other than 8 or 16 can only come from a WAV header, since the defaults are 16.
  if (layout.bitsPerSample != 8 && layout.bitsPerSample != 16) {
    report(g_library.notify, "Unsupported format : BitsPerSample - %d\n", layout.bitsPerSample);
    ::close(in);
    ::close(out);
    return -1;
  }
  ByteWriter writer = ByteWriter::toFile(out);
  // Encoding continues from the ADPCM state that the previous Encoder or Decoder call left in
  // g_library.codec.
  const StreamResult result = encodeStream(g_library.codec, layout, coding, reader, writer);
  return finish(in, out, result, input, output);
}

TAVO100_EXPORT int Decoder(int argc, char** argv, void* /*reserved*/, void* notify, int reserved2,
                           int* reserved3) {
  using namespace tavo100;
  keepCallValues(notify, reserved2, reserved3);
  if (!havePaths(argc, argv)) return -1;
  const char* input = argv[2];
  const char* output = argv[3];

  const int in = ::open(input, O_RDONLY | O_CLOEXEC);
  // The output is opened only when the input could be opened.
  const int out = in < 0 ? -1 : openOutput(output);
  if (in < 0 || out < 0) {
    report(g_library.notify, "%s file not found to read.\n", input);
    if (in >= 0) ::close(in);
    return -1;
  }
  const Coding coding = readOptions(argc, argv, false);
  // The coding messages from readOptions are flushed before the conversion starts.
  fflush(stdout);

  ByteReader reader = ByteReader::fromFile(in);
  ByteWriter writer = ByteWriter::toFile(out);
  // Decoding starts with any bits the previous Decoder call left in the unpacker.
  const StreamResult result = decodeStream(g_library.codec, coding, reader, writer);
  return finish(in, out, result, input, output);
}
