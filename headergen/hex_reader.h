// Reads an Intel HEX file, line by line and each line whole however long, into a HexImage.
// A line ends at a line feed, a carriage return followed by a line feed, or a carriage return
// alone (files saved with old Mac line ends), so every record is read whatever the line ends.
#pragma once

#include <cstdint>
#include <cstdio>

#include "headergen/hex_image.h"

namespace vantor::headergen {

struct HexReadResult {
  enum class Status { Ok, AddressError, ShortRecord, BadDigit, ReadError };
  Status status = Status::Ok;
  std::uint64_t line = 0;  // 1-based number of the refused line; 0 when none was refused
};

// Reads every line of `in` into `image`, stopping at the first refused record.
HexReadResult readHexFile(std::FILE* in, HexImage& image);

}  // namespace vantor::headergen
