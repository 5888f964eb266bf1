// Small file operations of the image job: whole-file reads and lengths, and an output file
// that remembers whether every write reached the disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantor::imagegen {

// Length of a file that can be opened for reading; nullopt otherwise (or above 4 GiB).
std::optional<std::uint32_t> readableFileLength(const std::string& path);
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or truncates the file.
  bool create(const std::string& path);
  void write(std::span<const std::uint8_t> bytes);
  void write(const std::string& text);
  void writeZeros(std::size_t count);
  // Closes the file; true when it was open and every write succeeded.
  bool close();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// Creates the file with exactly these bytes; false on any failure.
bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vantor::imagegen
