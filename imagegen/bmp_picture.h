// BMP pictures as the image job reads them: decoded by QImage (QtGui, no display needed), any
// variant its BMP reader takes (1/4/8-bit palettes, RLE, 16-bit bit fields, 24 and 32 bits,
// OS/2 headers, top-down rows), read in the viewer's scan order.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "imagegen/image_record.h"
#include "imagegen/picture_coder.h"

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

// Reads picture files one after another: a file of ordinary size is read with one read into a
// buffer kept from file to file and decoded from there; a larger one is read as a stream.
class PictureFileReader {
 public:
  Picture read(const std::string& path);

 private:
  std::vector<char> bytes_;
};

}  // namespace vantor::imagegen
