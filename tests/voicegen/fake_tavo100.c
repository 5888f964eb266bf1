/* A stand-in for the voice codec library, for tests of the voice conversion job. Encoder
 * counts its calls per load of the library and writes, for input of n bytes, n / 4 bytes
 * whose value j is (call * 37 + j) & 0xff. Environment:
 *   FAKE_TAVO_FAIL_AT=k     call k returns FAKE_TAVO_RESULT (default -1) and writes nothing
 *   FAKE_TAVO_NO_OUTPUT_AT=k  call k returns 0 without writing an output file
 *   FAKE_TAVO_DELAY_MS=ms   every call sleeps first
 *   FAKE_TAVO_OUTPUT_BYTES=n  every call writes n bytes, whatever the input's length
 *   FAKE_TAVO_LOG=path      every call appends "argc|argv0|argv1|argv2|argv3|notify|r2|r3\n"
 * Built without Encoder (FAKE_TAVO_NO_ENCODER) it exports Decoder only. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define EXPORT __attribute__((visibility("default")))

#ifndef FAKE_TAVO_NO_ENCODER
static int calls;

static int envInt(const char* name, int fallback) {
  const char* v = getenv(name);
  return v != NULL && *v != '\0' ? atoi(v) : fallback;
}
#endif

EXPORT int Decoder(int argc, char** argv, void* reserved, void* notify, int reserved2,
                   int* reserved3) {
  (void)argc; (void)argv; (void)reserved; (void)notify; (void)reserved2; (void)reserved3;
  return -1;
}

#ifndef FAKE_TAVO_NO_ENCODER
EXPORT int Encoder(int argc, char** argv, void* reserved, void* notify, int reserved2,
                   int* reserved3) {
  (void)reserved;
  ++calls;
  const char* log = getenv("FAKE_TAVO_LOG");
  if (log != NULL) {
    FILE* f = fopen(log, "a");
    if (f != NULL) {
      fprintf(f, "%d|%s|%s|%s|%s|%s|%d|%s\n", argc, argv[0], argv[1], argv[2], argv[3],
              notify == NULL ? "null" : "set", reserved2, reserved3 == NULL ? "null" : "set");
      fclose(f);
    }
  }
  const int delay = envInt("FAKE_TAVO_DELAY_MS", 0);
  if (delay > 0) {
    struct timespec ts = {delay / 1000, (long)(delay % 1000) * 1000000L};
    nanosleep(&ts, NULL);
  }
  if (envInt("FAKE_TAVO_FAIL_AT", 0) == calls) return envInt("FAKE_TAVO_RESULT", -1);
  if (envInt("FAKE_TAVO_NO_OUTPUT_AT", 0) == calls) return 0;
  FILE* in = fopen(argv[2], "rb");
  if (in == NULL) return -1;
  fseek(in, 0, SEEK_END);
  const long n = ftell(in);
  fclose(in);
  FILE* out = fopen(argv[3], "wb");
  if (out == NULL) return -1;
  const long length = envInt("FAKE_TAVO_OUTPUT_BYTES", -1) >= 0 ? envInt("FAKE_TAVO_OUTPUT_BYTES", 0) : n / 4;
  for (long j = 0; j < length; ++j) fputc((int)((calls * 37 + j) & 0xff), out);
  fclose(out);
  return 0;
}
#endif
