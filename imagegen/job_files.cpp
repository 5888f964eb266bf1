#include "imagegen/job_files.h"

namespace vantor::imagegen {

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool OutputFile::create(const std::string& path) {
  file_ = std::fopen(path.c_str(), "wb");
  failed_ = false;
  if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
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
