#include "common/output_file.h"

#include <cerrno>

#include "common/c_text.h"

namespace vantor::common {

OutputFile::~OutputFile() { close(); }

bool OutputFile::create(const std::string& path) {
  close();
  path_ = path;
  length_ = 0;
  error_ = 0;
  file_ = std::fopen(path.c_str(), "wbe");
  if (file_ == nullptr) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  return true;
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (file_ == nullptr || error_ != 0) return false;
  if (size == 0) return true;
  if (std::fwrite(data, 1, size, file_) != size) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  length_ += size;
  return true;
}

bool OutputFile::writeZeros(std::size_t count) {
  static const char zeros[512] = {};
  while (count > 0) {
    const std::size_t n = count < sizeof zeros ? count : sizeof zeros;
    if (!write(zeros, n)) return false;
    count -= n;
  }
  return true;
}

bool OutputFile::writeText(const std::string& text) {
  const std::string bytes = TextModeBytes(text);
  return write(bytes.data(), bytes.size());
}

bool OutputFile::close() {
  if (file_ == nullptr) return error_ == 0;
  errno = 0;
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  return error_ == 0;
}

}  // namespace vantor::common
