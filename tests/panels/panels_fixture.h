// Helpers of the tool panel tests: message boxes and file dialogs answered by doubles, the
// event loop run until something holds, screenshots into the build folder, a scratch folder,
// and test files (WAV from sox/espeak-ng or written byte by byte, BMP, Intel HEX).
#pragma once

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_services.h"

#include "tests/support/temp_dir.h"

class QWidget;

namespace vantor::panels_test {

using Bytes = std::vector<std::uint8_t>;

struct RecordedBox {
  std::string text;
  std::string caption;
  unsigned type;
};

// Records every box and answers at once: OK, or for a Yes/No question the next queued answer
// (`yesNoAnswer`, No unless set, when none is queued); `onShow` runs while the box "is open".
class RecordingBoxes : public platform::MessageBoxService {
 public:
  int show(QWidget*, const std::string& text, const std::string& caption, unsigned type) override;
  std::vector<std::string> texts() const;
  std::vector<RecordedBox> boxes;
  std::deque<int> answers;
  std::function<void(const std::string&)> onShow;
  int yesNoAnswer = platform::IDNO;
};

// Answers each file dialog with the next queued answer (nothing = cancelled).
class ScriptedFiles : public platform::FileDialogService {
 public:
  std::optional<std::string> openFile(QWidget*, const std::string& filter) override;
  std::optional<std::vector<std::string>> openFiles(QWidget*, const std::string& title,
                                                    const std::string& filter) override;
  std::deque<std::optional<std::string>> single;
  std::deque<std::optional<std::vector<std::string>>> multiple;
  std::vector<std::string> titles;
  std::vector<std::string> filters;
};

struct Services {
  RecordingBoxes boxes;
  ScriptedFiles files;
  platform::UiServices ui() { return platform::UiServices{&boxes, &files}; }
};

using TempDir = vantor::test::TempDir;

// Runs the event loop until `done` holds or `ms` milliseconds have passed; returns done().
bool pumpUntil(const std::function<bool()>& done, int ms = 10000);
void pump(int ms);

// Saves the widget as build*/screenshots/<name>.png.
void saveScreenshot(QWidget& widget, const std::string& name);

Bytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);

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
