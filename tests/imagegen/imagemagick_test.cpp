// Records of BMP files in every variant ImageMagick writes, against ImageMagick's own decoding
// of the same files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image_test_support.h"
#include "imagegen/convert_images_job.h"
#include "imagegen/image_record.h"

namespace ig = vantor::imagegen;
using namespace imagegen_test;

namespace {

// True only when the shell command exits with status 0; its output is not captured.
bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Reads `bytes` bytes (1 to 4) as a little-endian number starting at `at`, shifting in from the
// highest byte down, so {40, 0, 0, 0} gives 40; at() throws rather than reading past the end of a
// short file.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
  return v;
}

struct Variant {
  const char* name;
  const char* options;  // written as: convert SRC OPTIONS FORMAT:FILE
  // Values the written file must show: the information header size at offset 14, bits per pixel,
  // and the compression field.
  std::uint32_t infoSize, bitsPerPixel, compression;
};

const Variant kVariants[] = {
    {"bgr24", "-type TrueColor BMP3", 40, 24, 0},
    {"bgr24-v5", "-type TrueColor BMP", 124, 24, 0},
    {"bgra32", "-alpha set -type TrueColorAlpha BMP", 124, 32, 3},
    {"rgb565", "-define bmp:subtype=RGB565 BMP", 124, 16, 3},
    {"palette8", "-colors 200 -type Palette -compress None BMP3", 40, 8, 0},
    {"rle8", "-colors 200 -type Palette -compress RLE BMP3", 40, 8, 1},
    {"palette4", "-colors 16 -type Palette BMP3", 40, 4, 0},
    {"palette1", "-colors 2 -type Palette BMP3", 40, 1, 0},
    {"os2-palette8", "-colors 200 -type Palette BMP2", 12, 8, 0},
    {"os2-bgr24", "-type TrueColor BMP2", 12, 24, 0},
};

}  // namespace

TEST(ImageMagickBmp, RecordsHoldThePixelsImageMagickDecodes) {
  if (!run("command -v convert >/dev/null 2>&1")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  TempDir dir;
  const std::string source = dir.file("source.png");
  // Odd sizes, so rows need padding in every bit depth; plasma gives many colours and runs.
  ASSERT_TRUE(run("convert -size 45x31 -seed 4 plasma:fractal '" + source + "'"));

  RecordingPanel panel;
  panel.in.outputFile = dir.file("Image.hdr");
  for (const Variant& v : kVariants) {
    const std::string bmp = dir.file(std::string(v.name) + ".bmp");
    ASSERT_TRUE(run("convert '" + source + "' " + v.options + ":'" + bmp + "'")) << v.name;
    const auto bytes = readBytes(bmp);
    ASSERT_GT(bytes.size(), 54u) << v.name;
    // The file is the variant it is meant to be.
    EXPECT_EQ(le(bytes, 14, 4), v.infoSize) << v.name;
    // The 12-byte OS/2 header keeps width and height in 2-byte fields, so bits per pixel sits at
    // offset 24 and the header has no compression field.
    if (v.infoSize == 12) {
      EXPECT_EQ(le(bytes, 24, 2), v.bitsPerPixel) << v.name;
    } else {
      EXPECT_EQ(le(bytes, 28, 2), v.bitsPerPixel) << v.name;
      EXPECT_EQ(le(bytes, 30, 4), v.compression) << v.name;
    }
    panel.in.pictures.push_back(bmp);
  }
  // All variants go into one package in kVariants order; the job returns 1 on success, and on
  // failure the first panel message is printed.
  ASSERT_EQ(ig::ConvertImagesThread(panel), 1) << (panel.messages.empty() ? "" : panel.messages[0].second);

  const auto package = readBytes(panel.in.outputFile);
  // Records begin after the 1024-byte header and a table of 3 bytes per picture plus 3 more: with
  // the 10 variants, 1024 + 30 + 3 = 1057.
  std::size_t at = 1024 + 3 * std::size(kVariants) + 3;
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const std::string bmp = dir.file(std::string(v.name) + ".bmp");
    const std::string rgbFile = dir.file(std::string(v.name) + ".rgb");
    ASSERT_TRUE(run("convert '" + bmp + "' -depth 8 rgb:'" + rgbFile + "'"));
    const auto rgb = readBytes(rgbFile);
    ASSERT_EQ(rgb.size(), 45u * 31u * 3u);

    ASSERT_LE(at + 4, package.size());
    // A record holds 4 bytes, with the run count as a big-endian 16-bit value in bytes 2 and 3,
    // then 3 bytes per run; the offset moves past exactly that many bytes to reach the next
    // record.
    const std::size_t n = static_cast<std::size_t>(package[at + 2] << 8 | package[at + 3]);
    const ig::RecordView record = ig::readRecord(std::span(package).subspan(at, 4 + 3 * n));
    at += 4 + 3 * n;
    EXPECT_EQ(record.width, 45);
    EXPECT_EQ(record.height, 31);
    ASSERT_EQ(record.runs.size(), n);
    std::vector<std::uint16_t> pixels;
    // Expanding every run into `length` copies of its 5-6-5 value yields the pixels in the same
    // order as ImageMagick's raw RGB dump, row by row, so index i is pixel (i % 45, i / 45).
    for (const ig::Run& r : record.runs) pixels.insert(pixels.end(), r.length, r.value);
    ASSERT_EQ(pixels.size(), 45u * 31u);
    int differing = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const std::uint16_t expected = ig::rgb565(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
      // Every differing pixel is counted, but only the first three are reported, to keep the
      // output short.
      if (pixels[i] != expected && differing++ < 3) {
        ADD_FAILURE() << "pixel " << i % 45 << "," << i / 45 << ": " << std::hex << pixels[i] << " != " << expected;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}
