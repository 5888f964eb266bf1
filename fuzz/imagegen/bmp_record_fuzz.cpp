// The BMP path of the image job under libFuzzer: any bytes are read as a BMP picture; a picture
// that a record can hold is coded into a record, which is read back and drawn as the preview
// draws it. Arbitrary record bytes are drawn as well.
//
// Under valgrind (memcheck) every pixel of an accepted picture and every byte of its record is
// checked to be defined: no byte of memory the decoder never wrote (nor a value computed from
// one) may reach a record. Run a build without AddressSanitizer for that (see README.md).
#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "imagegen/bmp_picture.h"
#include "imagegen/image_record.h"
#include "imagegen/picture_coder.h"
#include "imagegen/record_preview.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
// memcheck reports each undefined byte with the stack that made it; the run goes on, so its
// error count covers every input.
#define CHECK_DEFINED(data, size) (void)VALGRIND_CHECK_MEM_IS_DEFINED((data), (size))
#else
#define CHECK_DEFINED(data, size) ((void)(data), (void)(size))
#endif

using namespace vantor::imagegen;

// Qt's readers warn about damaged files on the message handler; the fuzzer has no use for them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)decodeRecordPicture(std::span(data, size), 0);

  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  const Picture picture = readPicture(buffer);
  if (picture.status != PictureStatus::Ok) return 0;
  if (picture.width < 1 || picture.width > kMaxRecordSide || picture.height < 1 || picture.height > kMaxRecordSide) {
    std::abort();
  }
  // The pixels of each row (padding bits of a 1-bit row's last byte are no pixels).
  const QImage& image = picture.image;
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(image.depth()) / 8;
  for (int y = 0; y < picture.height; ++y) CHECK_DEFINED(image.constScanLine(y), rowBytes);

  const std::vector<Run> runs = encodePicture(image);
  std::size_t pixels = 0;
  for (const Run& r : runs) {
    if (r.length < 1 || r.length > kMaxRunLength) std::abort();
    pixels += r.length;
  }
  if (pixels != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) std::abort();
  std::vector<std::uint8_t> storage;
  const std::span<const std::uint8_t> record = encodeRecord(image, storage);
  CHECK_DEFINED(record.data(), record.size());
  if (runs.size() > static_cast<std::size_t>(kMaxRuns)) return 0;
  const auto serialized = serializeRecord(picture.width, picture.height, runs);
  CHECK_DEFINED(serialized.data(), serialized.size());
  const QImage drawn = decodeRecordPicture(serialized, 0);
  if (drawn.width() != picture.width || drawn.height() != picture.height) std::abort();
  return 0;
}
