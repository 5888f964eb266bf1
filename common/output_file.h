// A file written from scratch (an existing one is emptied), either as raw bytes or as text
// whose "\n" line ends are written as "\r\n". The first failure is kept, so a caller can check
// once after a run of writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace vantor::common {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool create(const std::string& path);
  bool write(const void* data, std::size_t size);
  bool write(std::span<const std::uint8_t> bytes) { return write(bytes.data(), bytes.size()); }
  bool writeZeros(std::size_t count);
  bool writeText(const std::string& text);  // "\n" written as "\r\n"
  // Flushes and closes; false when this or any earlier write failed.
  bool close();

  bool isOpen() const { return file_ != nullptr; }
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }  // errno of the first failure, 0 when none
  std::uint64_t length() const { return length_; }
  const std::string& path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::uint64_t length_ = 0;
  int error_ = 0;
};

}  // namespace vantor::common
