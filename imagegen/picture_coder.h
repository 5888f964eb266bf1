// Codes a decoded picture into runs of pixel values in scan order, row by row, the way
// RunEncoder does pixel by pixel.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>
#include <vector>

#include "imagegen/image_record.h"

namespace vantor::imagegen {

// The picture's image record: width and height (low 8 bits), N and the runs, coded into
// `storage` (kept from picture to picture; it grows to the largest record a picture of this size
// can need). Returns the record's bytes within `storage`. When the picture needs more than
// kMaxRuns runs, N holds the low 16 bits of the count; recordRuns() gives the full count.
std::span<const std::uint8_t> encodeRecord(const QImage& image, std::vector<std::uint8_t>& storage);

// The number of runs in a record made by encodeRecord, counted from its length.
inline std::size_t recordRuns(std::span<const std::uint8_t> record) {
  return (record.size() - kRecordHeaderSize) / kRunSize;
}

// The runs of the picture (those of encodeRecord).
std::vector<Run> encodePicture(const QImage& image);

}  // namespace vantor::imagegen
