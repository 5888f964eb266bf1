// The image record: one picture, run-length coded as 16-bit RGB 5-6-5 pixels.
//
//   offset  size   field
//   0       1      width, low 8 bits
//   1       1      height, low 8 bits
//   2       2      N, the number of runs, big-endian
//   4       3 x N  runs in scan order: length (1..251), pixel value high byte first
//
// Scan order runs row by row from the top row as the viewer sees it, each row left to right;
// a run goes on across the end of a row. Pixel value: bits 15..11 red, 10..5 green, 4..0 blue.
// Width and height are at most 255; N is at most 21845 (3 x N fits 16 bits).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vantor::imagegen {

inline constexpr int kMaxRecordSide = 255;
inline constexpr int kMaxRuns = 21845;
inline constexpr int kMaxRunLength = 251;
inline constexpr std::size_t kRecordHeaderSize = 4;
inline constexpr std::size_t kRunSize = 3;

constexpr std::uint16_t rgb565(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

// 8-bit channels of a pixel value, each field at the top of its channel (as the preview
// draws it).
struct Rgb8 {
  std::uint8_t red, green, blue;
};
constexpr Rgb8 previewColour(std::uint16_t value) {
  return {static_cast<std::uint8_t>((value >> 11) << 3),
          static_cast<std::uint8_t>(((value >> 5) & 0x3F) << 2),
          static_cast<std::uint8_t>((value & 0x1F) << 3)};
}

struct Run {
  std::uint8_t length;
  std::uint16_t value;
};

// Turns pixel values, fed in scan order, into runs: a new run opens when the value changes
// or when the open run already holds 251 pixels.
class RunEncoder {
 public:
  void add(std::uint16_t value) {
    if (open_ && value == current_.value && current_.length < kMaxRunLength) {
      ++current_.length;
      return;
    }
    if (open_) runs_.push_back(current_);
    current_ = {1, value};
    open_ = true;
  }
  // Emits the open run; returns all runs.
  std::vector<Run> finish();

 private:
  std::vector<Run> runs_;
  Run current_{0, 0};
  bool open_ = false;
};

// The bytes of a record. The caller checks the limits (width, height, kMaxRuns) first:
// this function stores the low bits as the fields hold them.
std::vector<std::uint8_t> serializeRecord(int width, int height, const std::vector<Run>& runs);

// A record read back from its bytes, whatever they hold: the header fields as stored and the
// runs that are complete within the bytes (at most N).
struct RecordView {
  int width = 0;
  int height = 0;
  int declaredRuns = 0;
  std::vector<Run> runs;
};
RecordView readRecord(std::span<const std::uint8_t> bytes);

}  // namespace vantor::imagegen
