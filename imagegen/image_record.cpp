/*
 * Builds record runs and converts between runs and record bytes: RunEncoder collects runs pixel by
 * pixel, serializeRecord() writes them after the 4-byte header, and readRecord() parses bytes back
 * without trusting the declared count.
 */
#include "imagegen/image_record.h"

#include <algorithm>

namespace vantor::imagegen {

std::vector<Run> RunEncoder::finish() {
  if (open_) runs_.push_back(current_);
  open_ = false;
  return std::move(runs_);
}

std::vector<std::uint8_t> serializeRecord(int width, int height, const std::vector<Run>& runs) {
  std::vector<std::uint8_t> bytes(kRecordHeaderSize + kRunSize * runs.size());
  // A run count above 65535 wraps here; width and height likewise keep only their low 8 bits.
  const auto n = static_cast<std::uint16_t>(runs.size());
  bytes[0] = static_cast<std::uint8_t>(width);
  bytes[1] = static_cast<std::uint8_t>(height);
  bytes[2] = static_cast<std::uint8_t>(n >> 8);
  bytes[3] = static_cast<std::uint8_t>(n);
  std::uint8_t* p = bytes.data() + kRecordHeaderSize;
  for (const Run& run : runs) {
    p[0] = run.length;
    p[1] = static_cast<std::uint8_t>(run.value >> 8);
    p[2] = static_cast<std::uint8_t>(run.value);
    p += kRunSize;
  }
  return bytes;
}

RecordView readRecord(std::span<const std::uint8_t> bytes) {
  RecordView view;
  if (bytes.size() < kRecordHeaderSize) return view;
  view.width = bytes[0];
  view.height = bytes[1];
  view.declaredRuns = bytes[2] << 8 | bytes[3];
  // Only whole runs count: 11 bytes give (11 - 4) / 3 = 2 runs with the odd byte ignored, and
  // fewer still if the declared N is smaller.
  const std::size_t available = (bytes.size() - kRecordHeaderSize) / kRunSize;
  const std::size_t count = std::min<std::size_t>(available, static_cast<std::size_t>(view.declaredRuns));
  view.runs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = bytes.data() + kRecordHeaderSize + kRunSize * i;
    view.runs.push_back({p[0], static_cast<std::uint16_t>(p[1] << 8 | p[2])});
  }
  return view;
}

}  // namespace vantor::imagegen
