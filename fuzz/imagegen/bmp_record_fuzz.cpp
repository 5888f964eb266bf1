// The BMP path of the image job under libFuzzer: any bytes are read as a BMP picture; a picture
// that a record can hold is coded into a record, which is read back and drawn as the preview
// draws it. Arbitrary record bytes are drawn as well.
#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "imagegen/bmp_picture.h"
#include "imagegen/image_record.h"
#include "imagegen/record_preview.h"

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
  const std::vector<Run> runs = encodePicture(picture.image);
  std::size_t pixels = 0;
  for (const Run& r : runs) {
    if (r.length < 1 || r.length > kMaxRunLength) std::abort();
    pixels += r.length;
  }
  if (pixels != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) std::abort();
  if (runs.size() > static_cast<std::size_t>(kMaxRuns)) return 0;
  const auto record = serializeRecord(picture.width, picture.height, runs);
  const QImage drawn = decodeRecordPicture(record, 0);
  if (drawn.width() != picture.width || drawn.height() != picture.height) std::abort();
  return 0;
}
