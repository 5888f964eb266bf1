/*
 * Builds the benchmark's 255 x 255 pictures from their index alone and saves them as BMP files.
 * benchPicture seeds a Mersenne Twister from the index, so an index always gives the same picture,
 * and index modulo 3 picks a smooth gradient, an icon of filled discs and squares, or an indexed
 * page of dotted glyphs. writeBenchPictures saves pic0.bmp upward into the folder and throws on
 * the first save that fails.
 */
#include "bench_pictures.h"

#include <random>
#include <stdexcept>

namespace imagegen_bench {
namespace {

constexpr int kSide = 255;

QImage gradient(std::mt19937& rng) {
  QImage image(kSide, kSide, QImage::Format_RGB32);
  const int r0 = static_cast<int>(rng() % 64);
  const int b0 = static_cast<int>(rng() % 64);
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Every channel stays below 256: at x = y = 254, red is at most 63 + 190 = 253 and blue at
    // most 63 + 127 = 190.
    for (int x = 0; x < kSide; ++x) row[x] = qRgb(r0 + x * 3 / 4, y, b0 + (x + y) / 4);
  }
  return image;
}

QImage icon(std::mt19937& rng) {
  QImage image(kSide, kSide, QImage::Format_RGB32);
  image.fill(qRgb(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)));
  for (int shape = 0; shape < 12; ++shape) {
    const int cx = static_cast<int>(rng() % kSide);
    const int cy = static_cast<int>(rng() % kSide);
    const int radius = 10 + static_cast<int>(rng() % 60);
    const QRgb colour = qRgb(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256));
    // Even shapes are discs and odd ones squares, both clipped to the image.
    const bool round = shape % 2 == 0;
    for (int y = std::max(0, cy - radius); y < std::min(kSide, cy + radius); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = std::max(0, cx - radius); x < std::min(kSide, cx + radius); ++x) {
        if (!round || (x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius) row[x] = colour;
      }
    }
  }
  return image;
}

// Lines of 5 x 7 glyphs of random dots on a page: many short runs, as text gives.
QImage text(std::mt19937& rng) {
  QImage image(kSide, kSide, QImage::Format_Indexed8);
  image.setColorTable({qRgb(255, 255, 240), qRgb(20, 20, 60), qRgb(200, 30, 30)});
  image.fill(0);
  for (int line = 0; line < 20; ++line) {
    const int top = 6 + line * 12;
    const int ink = line % 7 == 0 ? 2 : 1;
    for (int column = 0; column < 40; ++column) {
      if (rng() % 6 == 0) continue;  // a space
      const int left = 4 + column * 6;
      for (int gy = 0; gy < 7; ++gy) {
        for (int gx = 0; gx < 5; ++gx) {
          if (rng() % 3 == 0) image.setPixel(left + gx, top + gy, static_cast<uint>(ink));
        }
      }
    }
  }
  return image;
}

}  // namespace

QImage benchPicture(int index) {
  std::mt19937 rng(static_cast<unsigned>(index) * 7919u + 1u);
  switch (index % 3) {
    case 0:
      return gradient(rng);
    case 1:
      return icon(rng);
    default:
      return text(rng);
  }
}

std::vector<std::string> writeBenchPictures(const std::string& folder, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/pic" + std::to_string(i) + ".bmp";
    if (!benchPicture(i).save(QString::fromStdString(path), "BMP")) throw std::runtime_error("cannot write " + path);
    paths.push_back(path);
  }
  return paths;
}

}  // namespace imagegen_bench
