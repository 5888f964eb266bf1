// The picture coder works a row at a time on the decoded formats; it must give exactly the runs
// of the pixel-by-pixel definition (RunEncoder over QImage::pixel in scan order).
#include <gtest/gtest.h>

#include <QImage>
#include <random>

#include "imagegen/bmp_picture.h"
#include "imagegen/image_record.h"

namespace ig = vantor::imagegen;

namespace {

std::vector<ig::Run> reference(const QImage& image) {
  ig::RunEncoder encoder;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      encoder.add(ig::rgb565(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                             static_cast<std::uint8_t>(c.blue())));
    }
  }
  return encoder.finish();
}

bool same(const std::vector<ig::Run>& a, const std::vector<ig::Run>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].length != b[i].length || a[i].value != b[i].value) return false;
  }
  return true;
}

// Pictures with long flat stretches (runs over 251 pixels and across rows), short runs, and
// colours that differ only in bits the 5-6-5 value drops.
QImage picture(int width, int height, unsigned seed, QImage::Format format) {
  std::mt19937 rng(seed);
  QImage image(width, height, QImage::Format_ARGB32);
  QRgb colour = qRgb(10, 20, 30);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned pick = rng() % 1000;
      if (pick < 8) colour = qRgb(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256));
      else if (pick < 12) colour ^= 0x00030307;  // same 5-6-5 value, other low bits
      image.setPixel(x, y, (colour & 0x00FFFFFF) | 0xFF000000);
    }
  }
  if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
    return image.convertToFormat(format, Qt::ThresholdDither | Qt::AvoidDither);
  }
  return image.convertToFormat(format);
}

}  // namespace

TEST(PictureCoder, GivesTheRunsOfThePixelByPixelDefinition) {
  const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Indexed8,
                                    QImage::Format_Mono, QImage::Format_RGB16, QImage::Format_RGB888};
  const QSize sizes[] = {{1, 1}, {255, 255}, {17, 3}, {64, 5}, {1, 255}, {251, 2}, {252, 1}};
  unsigned seed = 1;
  for (const auto format : formats) {
    for (const QSize size : sizes) {
      const QImage image = picture(size.width(), size.height(), seed++, format);
      ASSERT_EQ(image.format(), format);
      EXPECT_TRUE(same(ig::encodePicture(image), reference(image)))
          << "format " << format << ", " << size.width() << " x " << size.height();
    }
  }
  // One colour everywhere: runs of 251 across row ends, then the rest.
  QImage flat(255, 255, QImage::Format_RGB32);
  flat.fill(qRgb(200, 100, 50));
  const auto runs = ig::encodePicture(flat);
  ASSERT_EQ(runs.size(), 260u);  // 65025 = 259 x 251 + 16
  EXPECT_EQ(runs.back().length, 16);
  EXPECT_TRUE(same(runs, reference(flat)));
}

// Palette pictures are coded from their indices where an index stands for one value, and from
// the values where it does not (two entries with the same 5-6-5 value, or indices past the
// table, which all read as black). Widths around 16 and 64 pixels cross the coder's steps.
TEST(PictureCoder, PaletteIndicesGiveTheRunsOfTheirValues) {
  struct Case {
    const char* what;
    QList<QRgb> table;
    int highestIndex;
  };
  const Case cases[] = {
      {"distinct values", {qRgb(255, 255, 240), qRgb(20, 20, 60), qRgb(200, 30, 30), qRgb(0, 0, 0)}, 3},
      {"two entries of one value", {qRgb(10, 20, 30), qRgb(11, 21, 31), qRgb(90, 90, 90)}, 2},
      {"indices past the table", {qRgb(0, 0, 0), qRgb(90, 90, 90), qRgb(200, 30, 30)}, 6},
  };
  const int widths[] = {1, 15, 16, 17, 31, 64, 65, 200, 255};
  // QImage warns on every pixel read past the table; the reference reads many.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  unsigned seed = 100;
  for (const Case& c : cases) {
    for (const int width : widths) {
      std::mt19937 rng(seed++);
      QImage image(width, 4, QImage::Format_Indexed8);
      image.setColorTable(c.table);
      for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        uchar index = 0;
        for (int x = 0; x < width; ++x) {
          if (rng() % 5 == 0) index = static_cast<uchar>(rng() % static_cast<unsigned>(c.highestIndex + 1));
          row[x] = index;
        }
      }
      EXPECT_TRUE(same(ig::encodePicture(image), reference(image))) << c.what << ", width " << width;
    }
  }
  qInstallMessageHandler(previous);
}
