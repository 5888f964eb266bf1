#include "imagegen/bmp_picture.h"

#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>

#include "common/input_file.h"
#include "imagegen/bmp_rle_check.h"

namespace vantor::imagegen {
namespace {

// Reads another device from `start` on, and notes whether a read ever asked for more than the
// file still held: a decoder that ran out of data before its picture was complete. When the
// file is in memory already (`file`: the bytes of `inner` from `start` on), it is read from there.
class WatchedReads : public QIODevice {
 public:
  WatchedReads(QIODevice& inner, qint64 start, std::span<const std::uint8_t> file) : inner_(inner), start_(start) {
    if (!file.empty()) {
      inMemory_ = true;
      bytes_ = file;
    } else {
      inner_.seek(start_);
    }
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return inMemory_ ? static_cast<qint64>(bytes_.size()) : inner_.size() - start_; }
  bool seek(qint64 pos) override {
    if (pos < 0 || pos > size() || !QIODevice::seek(pos) || (!inMemory_ && !inner_.seek(start_ + pos))) {
      ranShort_ = true;  // the pixel data would start past the end of the file
      return false;
    }
    return true;
  }
  bool ranShort() const { return ranShort_; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    qint64 n = 0;
    if (inMemory_) {
      // pos() is where this read starts.
      n = std::max<qint64>(0, std::min(max, size() - pos()));
      if (n > 0) std::memcpy(data, bytes_.data() + pos(), static_cast<std::size_t>(n));
    } else {
      n = inner_.read(data, max);
    }
    if (n < max) ranShort_ = true;
    return n < 0 ? -1 : n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QIODevice& inner_;
  qint64 start_;
  bool inMemory_ = false;
  std::span<const std::uint8_t> bytes_;
  bool ranShort_ = false;
};

enum class Fill { None, First, Second };

struct Decoded {
  bool ok = false;
  bool tooLarge = false;  // declared wider or higher than a record holds: not decoded
  QSize declared;
  bool ranShort = false;
  bool filled = false;  // decoded into the memory that was filled (else the fill says nothing)
  uchar fill = 0;
  QImage image;
};

// The fill a decoder cannot give: an RGB32 pixel is always opaque, so no 16, 24 or 32-bit
// picture without alpha gives 0; for a palette picture an index past most palettes.
uchar firstFill(QImage::Format format) { return format == QImage::Format_Indexed8 ? 0xFF : 0x00; }

// Decodes the picture with one reader: its declared size first (a picture too large for a
// record is not decoded), then, unless `fill` is None, into memory whose every byte holds the
// first fill or its complement beforehand.
Decoded decode(QIODevice& device, qint64 start, std::span<const std::uint8_t> file, Fill fill) {
  Decoded d;
  WatchedReads watched(device, start, file);
  QImageReader reader(&watched, "BMP");
  reader.setAutoTransform(false);
  QSize size = reader.size();
  // A top-down picture declares a negative height; it decodes to the same size upright.
  if (size.height() < 0) size.setHeight(-size.height());
  d.declared = size;
  if (size.isValid() && (size.width() > kMaxRecordSide || size.height() > kMaxRecordSide)) {
    d.tooLarge = true;
    return d;
  }
  const uchar* prepared = nullptr;
  const QImage::Format format = reader.imageFormat();
  if (fill != Fill::None && size.isValid() && format != QImage::Format_Invalid) {
    d.fill = fill == Fill::First ? firstFill(format) : static_cast<uchar>(~firstFill(format));
    d.image = QImage(size, format);
    if (!d.image.isNull()) {
      std::memset(d.image.bits(), d.fill, static_cast<std::size_t>(d.image.sizeInBytes()));
      prepared = d.image.constBits();
    }
  }
  d.ok = reader.read(&d.image) && !d.image.isNull();
  d.ranShort = watched.ranShort();
  d.filled = d.ok && prepared != nullptr && d.image.constBits() == prepared;
  return d;
}

// Pixel x of a scan line as bits, whatever the depth (1-bit formats: most significant bit first,
// as Format_Mono keeps them, or least significant first for Format_MonoLSB).
std::uint32_t pixelBits(const uchar* line, int x, int depth, bool lsbFirst) {
  if (depth >= 8) {
    std::uint32_t value = 0;
    std::memcpy(&value, line + static_cast<std::size_t>(x) * static_cast<std::size_t>(depth / 8),
                static_cast<std::size_t>(depth / 8));
    return value;
  }
  const int bit = x * depth;
  const uchar byte = line[bit / 8];
  const int shift = lsbFirst ? bit % 8 : 8 - depth - bit % 8;
  return (byte >> shift) & ((1u << depth) - 1);
}

// True when some pixel holds the fill value whole, so it may be one the decoder never wrote.
// Pixels of less than a byte always may.
bool mayHoldFill(const QImage& image, uchar fill) {
  const int depth = image.depth();
  const int width = image.width();
  const int height = image.height();
  if (depth == 8) {
    for (int y = 0; y < height; ++y) {
      if (std::memchr(image.constScanLine(y), fill, static_cast<std::size_t>(width)) != nullptr) return true;
    }
    return false;
  }
  if (depth == 32) {
    std::uint32_t pattern;
    std::memset(&pattern, fill, sizeof pattern);
    for (int y = 0; y < height; ++y) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      bool found = false;
      for (int x = 0; x < width; ++x) found |= line[x] == pattern;
      if (found) return true;
    }
    return false;
  }
  return true;  // other depths: decided by a second decode
}

struct Unset {
  long count = 0;
  int x = 0;
  int y = 0;
};

// The pixels whose value follows the fill: those the decoder left as it found them.
Unset unsetPixels(const QImage& a, const QImage& b) {
  Unset unset;
  const int depth = a.depth();
  const int width = a.width();
  const bool lsbFirst = a.format() == QImage::Format_MonoLSB;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* la = a.constScanLine(y);
    const uchar* lb = b.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      if (pixelBits(la, x, depth, lsbFirst) == pixelBits(lb, x, depth, lsbFirst)) continue;
      if (unset.count++ == 0) {
        unset.x = x;
        unset.y = y;
      }
    }
  }
  return unset;
}

Picture refused(PictureStatus status, std::string problem) {
  Picture picture;
  picture.status = status;
  picture.problem = std::move(problem);
  return picture;
}

// Reads the picture from `device`; `file` is the file from the device's position on when it is in
// memory already, so the checks and the decoder read what was read.
Picture readFrom(QIODevice& device, std::span<const std::uint8_t> file) {
  const qint64 start = device.pos();
  Picture picture;
  // Run-length data is walked first: the reader would take a broken stream as it comes.
  const QByteArray head = device.peek(54);
  const bool runLength =
      head.size() >= 34 && (head[30] == 1 || head[30] == 2) && head[31] == 0 && head[32] == 0 && head[33] == 0;
  QByteArray all;  // the file from `start` on, when it was not in memory
  if (runLength) {
    if (file.empty()) {
      all = device.readAll();
      device.seek(start);
      file = std::span(reinterpret_cast<const std::uint8_t*>(all.constData()), static_cast<std::size_t>(all.size()));
    }
    const std::string problem = checkBmpRunLengthData(file);
    if (!problem.empty()) return refused(PictureStatus::Incomplete, problem);
  }
  // Uncompressed rows are read whole or the read runs short, so watching the reads is enough;
  // run-length data can leave pixels alone without running short, so such a picture is decoded
  // into filled memory as well.
  Decoded first = decode(device, start, file, runLength ? Fill::First : Fill::None);
  if (first.tooLarge) {
    picture.status = PictureStatus::TooLarge;
    picture.width = first.declared.width();
    picture.height = first.declared.height();
    return picture;
  }
  if (!first.ok) return refused(PictureStatus::CannotDecode, {});
  picture.width = first.image.width();
  picture.height = first.image.height();
  if (picture.width > kMaxRecordSide || picture.height > kMaxRecordSide) {
    picture.status = PictureStatus::TooLarge;
    return picture;
  }
  if (picture.width <= 0 || picture.height <= 0) {
    picture.status = PictureStatus::Empty;
    return picture;
  }
  if (first.ranShort) {
    return refused(PictureStatus::Incomplete,
                   "The file ends before its picture data does (it is cut short, or its run-length "
                   "data stops before the last row).");
  }
  if (runLength && !first.filled) {
    return refused(PictureStatus::Incomplete, "Its picture data could not be checked for pixels it leaves out.");
  }
  if (runLength && mayHoldFill(first.image, first.fill)) {
    const Decoded second = decode(device, start, file, Fill::Second);
    if (!second.ok || !second.filled || second.image.size() != first.image.size() ||
        second.image.format() != first.image.format()) {
      return refused(PictureStatus::Incomplete, "Its picture data could not be checked for pixels it leaves out.");
    }
    const Unset unset = unsetPixels(first.image, second.image);
    if (unset.count > 0) {
      return refused(PictureStatus::Incomplete,
                     "Its picture data leaves " + std::to_string(unset.count) + " of " +
                         std::to_string(static_cast<long>(picture.width) * picture.height) +
                         " pixels unset, the first at column " + std::to_string(unset.x) + ", row " +
                         std::to_string(unset.y) +
                         " from the top left (run-length data that skips pixels, ends early or runs "
                         "past a row).");
    }
  }
  picture.status = PictureStatus::Ok;
  picture.image = std::move(first.image);
  return picture;
}

}  // namespace

Picture readPicture(QIODevice& device) {
  if (device.isSequential()) {
    // Two decodes may be needed; a stream is read into memory first.
    QByteArray bytes = device.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readPicture(buffer);
  }
  return readFrom(device, {});
}

Picture readPictureFile(const std::string& path) { return PictureFileReader().read(path); }

Picture PictureFileReader::read(const std::string& path) {
  // A 255 x 255 picture at 32 bits is about 260 KB; a file far above that is read as a stream,
  // so that only its header is read when its picture is too large.
  constexpr std::uint64_t kWholeFileLimit = 4 << 20;
  common::FileError error;
  std::uint64_t length = 0;
  const int fd = common::openInputFile(path, &error, &length);
  if (fd < 0) return refused(PictureStatus::CannotOpen, error.reason());
  if (length <= kWholeFileLimit) {
    if (bytes_.size() < length) bytes_.resize(length);
    const long long got = common::readUpTo(fd, bytes_.data(), length);
    const int readError = errno;
    ::close(fd);
    if (got < 0) return refused(PictureStatus::CannotOpen, common::FileError::ofErrno(path, readError).reason());
    QByteArray data = QByteArray::fromRawData(bytes_.data(), static_cast<qsizetype>(got));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return readFrom(buffer, std::span(reinterpret_cast<const std::uint8_t*>(bytes_.data()), static_cast<std::size_t>(got)));
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return refused(PictureStatus::CannotOpen, file.errorString().toStdString());
  }
  return readPicture(file);
}

}  // namespace vantor::imagegen
