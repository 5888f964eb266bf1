#include "imagegen/bmp_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>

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

Picture readPictureFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Picture{PictureStatus::CannotOpen, {}, 0, 0};
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return Picture{PictureStatus::CannotOpen, {}, 0, 0};
  }
  return readPicture(file);
}

std::vector<Run> encodePicture(const QImage& image) {
  QImage pixels = image;
  // Straight (not premultiplied) colours, so a pixel keeps its colour whatever its alpha.
  if (pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32) {
    pixels = pixels.convertToFormat(QImage::Format_ARGB32);
  }
  RunEncoder encoder;
  const int width = pixels.width();
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb c = row[x];
      encoder.add(rgb565(static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                         static_cast<std::uint8_t>(qBlue(c))));
    }
  }
  return encoder.finish();
}

}  // namespace vantor::imagegen
