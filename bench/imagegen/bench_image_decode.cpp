// The decoding alone, as a program of its own: loads QtGui the way vantor-image does and decodes
// the BMP files it is given with QImage, nothing else, so that a whole process can be compared
// with the whole `vantor image` command.
//
// Usage: bench_image_decode [--load] BMP...
//   default  each file read whole into one reused buffer, then QImage::loadFromData(..., "BMP")
//   --load   QImage::load(path, "BMP"), which reads the file through QFile
// Exit status 0 when every file decodes, 1 otherwise.
#include <malloc.h>

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstring>

#include "bench_decode.h"

int main(int argc, char** argv) {
  // The same start as vantor-image: its heap settings, so neither side pays page faults the other
  // does not, and no format plugins.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  QCoreApplication::setLibraryPaths({});  // as vantor-image: no format plugins looked for
  int first = 1;
  bool viaLoad = false;
  if (argc > 1 && std::strcmp(argv[1], "--load") == 0) {
    viaLoad = true;
    first = 2;
  }
  imagegen_bench::Decoder decoder;
  for (int i = first; i < argc; ++i) {
    const bool ok = viaLoad ? decoder.load(argv[i]) : decoder.loadFromData(argv[i]);
    if (!ok) {
      std::fprintf(stderr, "bench_image_decode: cannot decode %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
