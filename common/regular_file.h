// Inputs are regular files: a folder, a FIFO or a device given as an input is refused by name,
// without blocking (a FIFO would block its open, /dev/zero would never end).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::common {

// Opens `path` for reading when it is an existing regular file; -1 with `error` set ("... is a
// folder", "... is not a regular file", or the system's reason) otherwise.
int openRegularFile(const std::string& path, std::string& error);

// The whole regular file; false with `error` set.
bool readRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace vantor::common
