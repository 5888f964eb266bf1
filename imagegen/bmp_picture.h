// BMP pictures as the image job reads them: decoded by QImage (QtGui, no display needed), any
// variant its BMP reader takes (1/4/8-bit palettes, RLE, 16-bit bit fields, 24 and 32 bits,
// OS/2 headers, top-down rows), read in the viewer's scan order.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "imagegen/image_record.h"

class QIODevice;

namespace vantor::imagegen {

enum class PictureStatus { Ok, CannotOpen, CannotDecode, TooLarge, Empty };

struct Picture {
  PictureStatus status = PictureStatus::CannotDecode;
  QImage image;     // valid when status is Ok
  int width = 0;    // as decoded, or as the file declares it when TooLarge
  int height = 0;
};

// Reads a BMP picture. A picture wider or higher than 255 pixels is refused before its pixels
// are decoded.
Picture readPicture(QIODevice& device);
Picture readPictureFile(const std::string& path);

// Pixel values of a decoded picture in scan order, coded as runs.
std::vector<Run> encodePicture(const QImage& image);

}  // namespace vantor::imagegen
