// BMP pictures as the image job reads them: decoded by QImage (QtGui, no display needed), any
// variant its BMP reader takes (1/4/8-bit palettes, RLE, 16-bit bit fields, 24 and 32 bits,
// OS/2 headers, top-down rows), read in the viewer's scan order.
//
// QImage's BMP reader leaves a picture's memory as it found it wherever the file gives no
// pixel: after the end of a cut-short file, after an RLE stream that ends (or breaks off)
// before the last row, where an RLE delta or end-of-line skips pixels, and where an RLE run
// that does not fit its row throws the rest of the stream out of step. It then still reports
// success, and those pixels would be whatever the memory held. So the reads are watched: a
// read past the end of the file refuses the picture as Incomplete, with the reason. Run-length
// data is walked before decoding (bmp_rle_check.h), and such a picture is decoded into memory
// filled with a known value: a pixel that still holds the fill (checked with a second fill
// where a decoded value could equal the first) refuses it too.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "imagegen/image_record.h"
#include "imagegen/picture_coder.h"

class QIODevice;

namespace vantor::imagegen {

enum class PictureStatus { Ok, CannotOpen, CannotDecode, TooLarge, Empty, Incomplete };

struct Picture {
  PictureStatus status = PictureStatus::CannotDecode;
  QImage image;     // valid when status is Ok
  int width = 0;    // as decoded, or as the file declares it when TooLarge
  int height = 0;
  std::string problem;  // why, for CannotOpen and Incomplete
};

// Reads a BMP picture. A picture wider or higher than 255 pixels is refused before its pixels
// are decoded.
Picture readPicture(QIODevice& device);
Picture readPictureFile(const std::string& path);

// Reads picture files one after another: a file of ordinary size is read with one read into a
// buffer kept from file to file and decoded from there; a larger one is read as a stream.
// Anything but a regular file is refused without being opened.
class PictureFileReader {
 public:
  Picture read(const std::string& path);

 private:
  std::vector<char> bytes_;
};

}  // namespace vantor::imagegen
