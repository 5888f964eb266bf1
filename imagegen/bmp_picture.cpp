#include "imagegen/bmp_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Codes pixel values row by row into runs, the way RunEncoder does, but a row at a time: the
// positions where the value changes are collected as bits first, so the work per pixel has no
// branch and the work per run is one step over a set bit.
class RowRunCoder {
 public:
  explicit RowRunCoder(std::vector<Run>& runs) : runs_(runs) {}

  // values: one row, at most kMaxRecordSide pixels.
  void addRow(const std::uint16_t* values, int width) {
    // changes: bit x set when pixel x does not continue the run before it.
    std::uint64_t changes[4] = {};
    std::uint16_t previous[kMaxRecordSide];
    previous[0] = length_ > 0 ? value_ : static_cast<std::uint16_t>(~values[0]);
    std::copy(values, values + width - 1, previous + 1);
    int x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= width; x += 16) {
      const auto* v = reinterpret_cast<const __m128i*>(values + x);
      const auto* p = reinterpret_cast<const __m128i*>(previous + x);
      const __m128i same = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_loadu_si128(v), _mm_loadu_si128(p)),
                                           _mm_cmpeq_epi16(_mm_loadu_si128(v + 1), _mm_loadu_si128(p + 1)));
      const auto differ = static_cast<std::uint64_t>(~_mm_movemask_epi8(same) & 0xFFFF);
      changes[x >> 6] |= differ << (x & 63);
    }
#endif
    for (; x < width; ++x) changes[x >> 6] |= static_cast<std::uint64_t>(values[x] != previous[x]) << (x & 63);
    int start = 0;
    for (int word = 0; word < 4; ++word) {
      for (std::uint64_t bits = changes[word]; bits != 0; bits &= bits - 1) {
        const int at = word * 64 + std::countr_zero(bits);
        extend(at - start);
        finishRun();
        value_ = values[at];
        start = at;
      }
    }
    extend(width - start);
  }

  void finishRun() {
    if (length_ > 0) runs_.push_back({static_cast<std::uint8_t>(length_), value_});
    length_ = 0;
  }

 private:
  // The open run grows by `pixels`; every time it would pass 251 pixels, 251 of them are a run.
  void extend(int pixels) {
    length_ += pixels;
    while (length_ > kMaxRunLength) {
      runs_.push_back({static_cast<std::uint8_t>(kMaxRunLength), value_});
      length_ -= kMaxRunLength;
    }
  }

  std::vector<Run>& runs_;
  std::uint16_t value_ = 0;
  int length_ = 0;
};

inline std::uint16_t valueOf(QRgb c) {
  return static_cast<std::uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

}  // namespace

std::vector<Run> encodePicture(const QImage& image) {
  std::vector<Run> runs;
  runs.reserve(4096);
  const int width = std::min(image.width(), kMaxRecordSide);
  RowRunCoder coder(runs);
  std::uint16_t values[kMaxRecordSide];
  if (image.format() == QImage::Format_Indexed8) {
    std::uint16_t palette[256] = {};
    const QList<QRgb> table = image.colorTable();
    for (qsizetype i = 0; i < table.size() && i < 256; ++i) palette[i] = valueOf(table[i]);
    for (int y = 0; y < image.height(); ++y) {
      const uchar* row = image.constScanLine(y);
      for (int x = 0; x < width; ++x) values[x] = palette[row[x]];
      coder.addRow(values, width);
    }
  } else {
    // Straight (not premultiplied) 32-bit colours, so a pixel keeps its colour whatever its alpha.
    const bool straight = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    const QImage pixels = straight ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
      for (int x = 0; x < width; ++x) values[x] = valueOf(row[x]);
      coder.addRow(values, width);
    }
  }
  coder.finishRun();
  return runs;
}

}  // namespace vantor::imagegen
