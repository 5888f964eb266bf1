// Fixtures of the image generator tests: a temporary folder, BMP files written byte by byte,
// and a panel that records what the job tells it.
#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imagegen/image_job_panel.h"

#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace imagegen_test {

using TempDir = vantor::test::TempDir;

using vantor::test::readBytes;
using vantor::test::writeBytes;

struct Colour {
  std::uint8_t r, g, b;
};
using PixelFn = std::function<Colour(int x, int y)>;

// A 24-bit BMP with a 40-byte information header; rows stored bottom-up, or top-down (with a
// negative height) when asked.
std::vector<std::uint8_t> bmp24(int width, int height, const PixelFn& pixel, bool topDown = false);
void writeBmp24(const std::string& path, int width, int height, const PixelFn& pixel, bool topDown = false);

// A palette BMP (4 or 8 bits per pixel) with `colours` palette entries (colour i has red i * 16,
// green 255 - i * 16, blue 128) whose pixel data is `data` as it is: RLE4 (compression 2), RLE8
// (compression 1) or uncompressed rows (0).
std::vector<std::uint8_t> bmpPalette(int bits, int compression, int width, int height, int colours,
                                     const std::vector<std::uint8_t>& data);

// Colours whose 8-bit channels are exact 5-6-5 values, so a record decodes to them again.
Colour exact565(int index);

class RecordingPanel : public vantor::imagegen::ImageJobPanel {
 public:
  vantor::imagegen::ImageJobInputs in;
  std::vector<int> progress;
  std::vector<bool> okStates;
  std::vector<std::pair<vantor::imagegen::MessageKind, std::string>> messages;
  std::vector<QImage> pictures;  // null entries for "cleared"
  std::vector<std::vector<std::uint8_t>> drawnRecords;
  std::vector<std::pair<int, int>> erased;
  std::vector<int> waits;
  int stopAfterPictures = -1;  // stopRequested() turns true after this many pictures were shown
  bool preview = true;         // showsPreview()

  vantor::imagegen::ImageJobInputs inputs() override { return in; }
  bool showsPreview() const override { return preview; }
  void setOkEnabled(bool enabled) override { okStates.push_back(enabled); }
  void setProgress(int percent) override { progress.push_back(percent); }
  void showMessage(vantor::imagegen::MessageKind kind, const std::string& text) override {
    messages.emplace_back(kind, text);
  }
  void showPicture(const QImage* picture) override {
    pictures.push_back(picture ? *picture : QImage());
  }
  void drawRecord(std::span<const std::uint8_t> record) override {
    drawnRecords.emplace_back(record.begin(), record.end());
  }
  void eraseRecord(int width, int height) override { erased.emplace_back(width, height); }
  void wait(int milliseconds) override { waits.push_back(milliseconds); }
  bool stopRequested() override {
    return stopAfterPictures >= 0 && static_cast<int>(pictures.size()) >= stopAfterPictures;
  }
};

}  // namespace imagegen_test
