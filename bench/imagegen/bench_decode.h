// Decoding BMP files with QImage alone, the baseline of the image job benchmark, in the two
// ways QImage offers: from the path, and from the file's bytes read in one go.
#pragma once

#include <QImage>
#include <vector>

namespace imagegen_bench {

class Decoder {
 public:
  // QImage::load(path, "BMP").
  bool load(const char* path);
  // The whole file read with one read into a buffer kept from file to file, then
  // QImage::loadFromData(bytes, "BMP").
  bool loadFromData(const char* path);

 private:
  bool finish(bool loaded);

  QImage image_;
  std::vector<uchar> bytes_;
};

}  // namespace imagegen_bench
