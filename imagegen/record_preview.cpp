/*
 * Paints a record's runs as pixels, row by row over a background fill, into a picture of the
 * record's size.
 */
#include "imagegen/record_preview.h"

#include "imagegen/image_record.h"

namespace vantor::imagegen {

QImage decodeRecordPicture(std::span<const std::uint8_t> record, QRgb background) {
  const RecordView view = readRecord(record);
  if (view.width == 0 || view.height == 0) return {};
  QImage image(view.width, view.height, QImage::Format_RGB32);
  image.fill(background);
  int x = 0;
  int y = 0;
  for (const Run& run : view.runs) {
    const Rgb8 c = previewColour(run.value);
    const QRgb colour = qRgb(c.red, c.green, c.blue);
    for (int k = 0; k < run.length; ++k) {
      if (y >= view.height) return image;
      image.setPixel(x, y, colour);
      // Wraps after the last column: with width 3, x goes 0, 1, 2 and then back to 0 on the next
      // row.
      if (++x > view.width - 1) {
        x = 0;
        ++y;
      }
    }
  }
  return image;
}

}  // namespace vantor::imagegen
