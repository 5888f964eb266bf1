#include "imagegen/job_files.h"

#include <sys/stat.h>

#include <limits>

namespace vantor::imagegen {

std::optional<std::uint32_t> readableFileLength(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  struct stat st {};
  const bool ok = ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
                  static_cast<std::uint64_t>(st.st_size) <= std::numeric_limits<std::uint32_t>::max();
  std::fclose(f);
  if (!ok) return std::nullopt;
  return static_cast<std::uint32_t>(st.st_size);
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[1024];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool OutputFile::create(const std::string& path) {
  file_ = std::fopen(path.c_str(), "wb");
  failed_ = false;
  return file_ != nullptr;
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (file_ == nullptr || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void OutputFile::write(const std::string& text) {
  write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void OutputFile::writeZeros(std::size_t count) {
  static const std::uint8_t zeros[1024] = {};
  while (count > 0) {
    const std::size_t n = count < sizeof zeros ? count : sizeof zeros;
    write(std::span(zeros, n));
    count -= n;
  }
}

bool OutputFile::close() {
  if (file_ == nullptr) return false;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed && !failed_;
}

bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  OutputFile file;
  if (!file.create(path)) return false;
  file.write(bytes);
  return file.close();
}

}  // namespace vantor::imagegen
