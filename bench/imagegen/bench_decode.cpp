/*
 * Decodes BMP files into one kept QImage, either through QImage::load or from the file's bytes
 * taken with a single read into a buffer that only grows, so later files of the same or smaller
 * size reuse it; both ways end in finish, which succeeds only when the load did, the image is not
 * null and its centre pixel was read.
 */
#include "bench_decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

namespace imagegen_bench {

bool Decoder::finish(bool loaded) {
  // A pixel is read so that the decoded picture is used.
  return loaded && !image_.isNull() && image_.pixel(image_.width() / 2, image_.height() / 2) != 0x12345678;
}

bool Decoder::load(const char* path) {
  image_ = QImage();
  return finish(image_.load(QString::fromLocal8Bit(path), "BMP"));
}

bool Decoder::loadFromData(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (bytes_.size() < size) bytes_.resize(size);
  const ssize_t n = ::read(fd, bytes_.data(), size);
  ::close(fd);
  // A short read counts as a failure; no second read is tried.
  if (n != static_cast<ssize_t>(size)) return false;
  image_ = QImage();
  return finish(image_.loadFromData(bytes_.data(), static_cast<int>(n), "BMP"));
}

}  // namespace imagegen_bench
