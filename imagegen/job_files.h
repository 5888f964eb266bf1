// Files of the image job: whole-file reads and writes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantor::imagegen {

// Reads a file that should hold `expected` bytes into `storage` (kept from file to file),
// asking for expected + 1 bytes, until it has `expected` or the file ends. Returns the bytes
// read: fewer than `expected` when the file is shorter, more when it is longer; nothing when it
// cannot be read.
std::optional<std::span<const std::uint8_t>> readFileExpecting(const std::string& path, std::size_t expected,
                                                               std::vector<std::uint8_t>& storage);


}  // namespace vantor::imagegen
