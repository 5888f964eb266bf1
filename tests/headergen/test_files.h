// Files and processes for the conversion tests: a temporary folder removed at the end, whole
// files read and written as bytes, a program run with its output captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace vantor::test {

using Bytes = std::vector<std::uint8_t>;

bool fileExists(const std::string& path);

// Deterministic bytes that are not all alike.
Bytes patternBytes(std::size_t count, std::uint32_t seed);

// One Intel HEX record line (without line end), with its checksum.
std::string hexRecord(std::uint8_t type, std::uint16_t address, const Bytes& data);

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with arguments (no shell); its standard output and error are captured.
RunResult runProgram(const std::vector<std::string>& argv);

// True when a program of that name is on the PATH.
bool haveTool(const std::string& name);

// The 32-bit little-endian field at `at`.
std::uint32_t le32(const Bytes& bytes, std::size_t at);

}  // namespace vantor::test
