// Helpers of the tool panel tests: message boxes and file dialogs answered by doubles, the
// event loop run until something holds, screenshots into the build folder, a scratch folder,
// and test files (WAV from sox/espeak-ng or written byte by byte, BMP, Intel HEX).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui_services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_doubles.h"
#include "tests/support/test_files.h"

namespace vantor::panels_test {

using Bytes = std::vector<std::uint8_t>;

using test::RecordedBox;
using test::RecordingBoxes;
using test::ScriptedFiles;
using test::pump;
using test::pumpUntil;
using test::saveScreenshot;

struct Services {
  RecordingBoxes boxes;
  ScriptedFiles files;
  platform::UiServices ui() { return platform::UiServices{&boxes, &files}; }
};

using TempDir = vantor::test::TempDir;

using test::readBytes;
using test::writeBytes;

// Runs a shell command in `dir` (guard time-out 120 s); true when it exited with 0.
bool runIn(const std::string& dir, const std::string& command);

// A 16-bit PCM WAV file: RIFF header, a 16-byte "fmt " chunk, then `samples` samples of a
// saw tone per channel.
Bytes pcmWave(int channels, int rate, int samples);

// An Intel HEX text holding `data` from `address` (records of 16 bytes, end record); the data
// must end within the first 64 KB.
std::string intelHex(const Bytes& data, std::uint32_t address);

// A BMP picture of width x height pixels: colour bands, so it codes into several runs.
void writeBandedBmp(const std::string& path, int width, int height, std::uint32_t seed);

}  // namespace vantor::panels_test
