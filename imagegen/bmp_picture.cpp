#include "imagegen/bmp_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <cerrno>

namespace vantor::imagegen {

Picture readPicture(QIODevice& device) {
  Picture picture;
  QImageReader reader(&device, "BMP");
  reader.setAutoTransform(false);
  const QSize declared = reader.size();
  if (declared.isValid() && (declared.width() > kMaxRecordSide || declared.height() > kMaxRecordSide)) {
    picture.status = PictureStatus::TooLarge;
    picture.width = declared.width();
    picture.height = declared.height();
    return picture;
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    picture.status = PictureStatus::CannotDecode;
    return picture;
  }
  picture.width = image.width();
  picture.height = image.height();
  if (picture.width > kMaxRecordSide || picture.height > kMaxRecordSide) {
    picture.status = PictureStatus::TooLarge;
  } else if (picture.width <= 0 || picture.height <= 0) {
    picture.status = PictureStatus::Empty;
  } else {
    picture.status = PictureStatus::Ok;
    picture.image = std::move(image);
  }
  return picture;
}

Picture readPictureFile(const std::string& path) { return PictureFileReader().read(path); }

Picture PictureFileReader::read(const std::string& path) {
  // A 255 x 255 picture at 32 bits is about 260 KB; a file far above that is read as a stream,
  // so that only its header is read when its picture is too large.
  constexpr off_t kWholeFileLimit = 4 << 20;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Picture{PictureStatus::CannotOpen, {}, 0, 0};
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kWholeFileLimit) {
    const auto size = static_cast<std::size_t>(info.st_size);
    if (bytes_.size() < size) bytes_.resize(size);
    std::size_t got = 0;
    bool failed = false;
    while (got < size) {
      const ssize_t n = ::read(fd, bytes_.data() + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (failed) return Picture{PictureStatus::CannotDecode, {}, 0, 0};
    QByteArray data = QByteArray::fromRawData(bytes_.data(), static_cast<qsizetype>(got));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return readPicture(buffer);
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return Picture{PictureStatus::CannotOpen, {}, 0, 0};
  }
  return readPicture(file);
}

}  // namespace vantor::imagegen
