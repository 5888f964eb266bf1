// Reading and writing whole files in tests: the fixtures a test makes and the outputs it checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::test {

using Bytes = std::vector<std::uint8_t>;

// The whole file; empty when it cannot be read.
Bytes readBytes(const std::string& path);
std::string readText(const std::string& path);

// Creates or replaces the file with exactly these bytes, its folder made when missing. Throws
// when it cannot be written, so no test runs on a half-made fixture.
void writeBytes(const std::string& path, const Bytes& bytes);
void writeText(const std::string& path, const std::string& text);

}  // namespace vantor::test
