#include "imagegen/picture_coder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantor::imagegen {
namespace {

// Bit x set: pixel x of a row starts a new value (it differs from the pixel before it in scan
// order). A row has at most kMaxRecordSide pixels.
using RowChanges = std::array<std::uint64_t, 4>;

// The bits of a 32-bit colour that the 5-6-5 value keeps: two colours give the same value
// exactly when they agree in these bits.
constexpr std::uint32_t kKeptBits = 0x00F8FCF8;

inline std::uint16_t valueOf(QRgb c) {
  return static_cast<std::uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

// A run's bytes without its length, as a little-endian word: the value high byte first in
// bytes 1 and 2; the length goes into byte 0.
constexpr std::uint32_t cellOf(std::uint16_t value) {
  return (static_cast<std::uint32_t>(value) & 0xFF00) | (static_cast<std::uint32_t>(value) & 0xFF) << 16;
}

// Writes runs straight as record bytes, a row at a time: the work per run is one step over a
// set bit of the row's changes and one store. The open run is known by its value and where it
// began (before the row when it goes on from rows above). (The state is worked on in locals:
// byte stores may alias anything, members would be reloaded after each one.)
class RunWriter {
 public:
  // `out` has room for one byte more than the runs: each run is stored as a word.
  RunWriter(std::uint8_t* out, std::uint32_t firstCell) : out_(out), cell_(firstCell) {}

  // `cellAt(x)`: the cell of pixel x. Bit 0 of the first row's changes must be clear.
  template <typename CellAt>
  void addRow(const RowChanges& changes, int width, CellAt cellAt) {
    std::uint8_t* out = out_;
    std::uint32_t cell = cell_;
    int start = start_;
    for (int word = 0; word < 4; ++word) {
      for (std::uint64_t bits = changes[word]; bits != 0; bits &= bits - 1) {
        const int at = word * 64 + std::countr_zero(bits);
        out = put(out, at - start, cell);
        cell = cellAt(at);
        start = at;
      }
    }
    out_ = out;
    cell_ = cell;
    start_ = start - width;
  }

  // Emits the open run; returns the end of the runs written.
  std::uint8_t* finish() { return put(out_, -start_, cell_); }

 private:
  static void store(std::uint8_t* out, std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, &word, sizeof word);
    } else {
      out[0] = static_cast<std::uint8_t>(word);
      out[1] = static_cast<std::uint8_t>(word >> 8);
      out[2] = static_cast<std::uint8_t>(word >> 16);
    }
  }

  // Emits a run of `length` (at least 1) pixels, as runs of at most 251; returns the end of the
  // runs written.
  static std::uint8_t* put(std::uint8_t* out, int length, std::uint32_t cell) {
    while (length > kMaxRunLength) [[unlikely]] {
      store(out, cell | static_cast<std::uint32_t>(kMaxRunLength));
      out += kRunSize;
      length -= kMaxRunLength;
    }
    store(out, cell | static_cast<std::uint32_t>(length));
    return out + kRunSize;
  }

  std::uint8_t* out_;
  std::uint32_t cell_;
  int start_ = 0;  // where the open run began, relative to the next row's first pixel
};

// Changes of a row of 32-bit colours; `before` is the colour of the pixel before the row.
RowChanges changes32(const QRgb* row, QRgb before, int width) {
  RowChanges changes{};
  int x = 0;
#if defined(__SSE2__)
  const __m128i kept = _mm_set1_epi32(static_cast<int>(kKeptBits));
  const __m128i zero = _mm_setzero_si128();
  const auto same4 = [&](__m128i cur, __m128i prev) {
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(cur, prev), kept), zero);
  };
  const auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)); };
  // 16 pixels at x; prev0: the 4 pixels before the first 4.
  const auto chunk16 = [&](int at, __m128i prev0) {
    const __m128i same = _mm_packs_epi16(_mm_packs_epi32(same4(load(at), prev0), same4(load(at + 4), load(at + 3))),
                                         _mm_packs_epi32(same4(load(at + 8), load(at + 7)),
                                                         same4(load(at + 12), load(at + 11))));
    changes[at >> 6] |= static_cast<std::uint64_t>(~_mm_movemask_epi8(same) & 0xFFFF) << (at & 63);
  };
  if (width >= 16) {
    const __m128i first = load(0);
    chunk16(0, _mm_or_si128(_mm_slli_si128(first, 4), _mm_cvtsi32_si128(static_cast<int>(before))));
    for (x = 16; x + 16 <= width; x += 16) chunk16(x, load(x - 1));
    for (; x + 4 <= width; x += 4) {
      const int same = _mm_movemask_ps(_mm_castsi128_ps(same4(load(x), load(x - 1))));
      changes[x >> 6] |= static_cast<std::uint64_t>(~same & 0xF) << (x & 63);
    }
  }
#endif
  for (; x < width; ++x) {
    const QRgb previous = x == 0 ? before : row[x - 1];
    changes[x >> 6] |= static_cast<std::uint64_t>(((row[x] ^ previous) & kKeptBits) != 0) << (x & 63);
  }
  return changes;
}

// Changes of a row of palette indices in which equal values have equal indices; `before` is
// the index of the pixel before the row. Bytes up to row[readable - 1] may be read.
RowChanges changes8(const uchar* row, uchar before, int width, int readable) {
  RowChanges changes{};
  int x = 0;
#if defined(__SSE2__)
  const auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)); };
  const auto put16 = [&](int at, __m128i cur, __m128i prev) {
    changes[at >> 6] |= static_cast<std::uint64_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(cur, prev)) & 0xFFFF) << (at & 63);
  };
  if (readable >= 16) {
    const __m128i first = load(0);
    put16(0, first, _mm_or_si128(_mm_slli_si128(first, 1), _mm_cvtsi32_si128(before)));
    for (x = 16; x < width && x + 16 <= readable; x += 16) put16(x, load(x), load(x - 1));
    // Pixels past the row's end may have been compared: their bits go.
    for (int word = 0; word < 4; ++word) {
      const int end = width - word * 64;
      if (end <= 0) changes[word] = 0;
      else if (end < 64) changes[word] &= (std::uint64_t{1} << end) - 1;
    }
    x = std::min(x, width);
  }
#endif
  for (; x < width; ++x) {
    const uchar previous = x == 0 ? before : row[x - 1];
    changes[x >> 6] |= static_cast<std::uint64_t>(row[x] != previous) << (x & 63);
  }
  return changes;
}

// The runs of a picture of 32-bit colours, written from `out` on; returns their end.
std::uint8_t* encode32(const QImage& image, int width, int height, std::uint8_t* out) {
  // Straight (not premultiplied) 32-bit colours, so a pixel keeps its colour whatever its alpha.
  const bool straight = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
  const QImage pixels = straight ? image : image.convertToFormat(QImage::Format_ARGB32);
  QRgb before = reinterpret_cast<const QRgb*>(pixels.constScanLine(0))[0];
  RunWriter writer(out, cellOf(valueOf(before)));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    writer.addRow(changes32(row, before, width), width, [row](int x) { return cellOf(valueOf(row[x])); });
    before = row[width - 1];
  }
  return writer.finish();
}

// The runs of a palette picture, written from `out` on; returns their end.
std::uint8_t* encode8(const QImage& image, int width, int height, std::uint8_t* out) {
  std::array<std::uint16_t, 256> value{};
  const QList<QRgb> table = image.colorTable();
  const int colours = static_cast<int>(std::min<qsizetype>(table.size(), 256));
  for (int i = 0; i < colours; ++i) value[static_cast<std::size_t>(i)] = valueOf(table[i]);
  std::array<std::uint32_t, 256> cell{};
  for (std::size_t i = 0; i < cell.size(); ++i) cell[i] = cellOf(value[i]);
  // canonical[i]: the first index with the value of index i (indices past the table have the
  // value 0). Found by sorting the table's entries by value, then index.
  std::array<std::uint32_t, 256> byValue{};
  for (int i = 0; i < colours; ++i) byValue[static_cast<std::size_t>(i)] = std::uint32_t{value[static_cast<std::size_t>(i)]} << 8 | static_cast<std::uint32_t>(i);
  std::sort(byValue.begin(), byValue.begin() + colours);
  std::array<uchar, 256> canonical{};
  bool indicesAreValues = true;
  int firstOfZero = colours;  // the first index whose value is 0
  for (int k = 0; k < colours; ++k) {
    const std::uint32_t entry = byValue[static_cast<std::size_t>(k)];
    const bool sameAsBefore = k > 0 && (entry >> 8) == (byValue[static_cast<std::size_t>(k - 1)] >> 8);
    const auto index = static_cast<uchar>(entry & 0xFF);
    canonical[index] = sameAsBefore ? canonical[byValue[static_cast<std::size_t>(k - 1)] & 0xFF] : index;
    if (sameAsBefore) indicesAreValues = false;
    if ((entry >> 8) == 0) firstOfZero = std::min(firstOfZero, static_cast<int>(canonical[index]));
  }
  for (int i = colours; i < 256; ++i) canonical[static_cast<std::size_t>(i)] = static_cast<uchar>(firstOfZero);
  if (indicesAreValues && colours < 256) {
    // Indices past the table share the value 0 with each other: they must not occur.
    uchar highest = 0;
    for (int y = 0; y < height; ++y) {
      const uchar* row = image.constScanLine(y);
      for (int x = 0; x < width; ++x) highest = std::max(highest, row[x]);
    }
    indicesAreValues = highest < colours;
  }
  const int readable = static_cast<int>(image.bytesPerLine());
  uchar mapped[kMaxRecordSide + 1];
  uchar before = canonical[image.constScanLine(0)[0]];
  RunWriter writer(out, cell[before]);
  for (int y = 0; y < height; ++y) {
    const uchar* row = image.constScanLine(y);
    if (!indicesAreValues) {
      for (int x = 0; x < width; ++x) mapped[x] = canonical[row[x]];
      row = mapped;
    }
    const RowChanges changes = changes8(row, before, width, indicesAreValues ? readable : width);
    writer.addRow(changes, width, [&](int x) { return cell[row[x]]; });
    before = row[width - 1];
  }
  return writer.finish();
}

}  // namespace

std::span<const std::uint8_t> encodeRecord(const QImage& image, std::vector<std::uint8_t>& storage) {
  const int width = std::clamp(image.width(), 0, kMaxRecordSide);
  const int height = std::max(image.height(), 0);
  // Every run holds at least one pixel; each is stored as a word, one byte past its end.
  const std::size_t most =
      kRecordHeaderSize + kRunSize * static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 1;
  if (storage.size() < most) storage.resize(most);
  std::uint8_t* const runs = storage.data() + kRecordHeaderSize;
  std::uint8_t* end = runs;
  if (width > 0 && height > 0) {
    end = image.format() == QImage::Format_Indexed8 ? encode8(image, width, height, runs)
                                                    : encode32(image, width, height, runs);
  }
  const auto length = static_cast<std::size_t>(end - storage.data());
  const std::size_t count = (length - kRecordHeaderSize) / kRunSize;
  storage[0] = static_cast<std::uint8_t>(image.width());
  storage[1] = static_cast<std::uint8_t>(image.height());
  storage[2] = static_cast<std::uint8_t>(count >> 8);
  storage[3] = static_cast<std::uint8_t>(count);
  return {storage.data(), length};
}

std::vector<Run> encodePicture(const QImage& image) {
  std::vector<std::uint8_t> storage;
  const std::span<const std::uint8_t> record = encodeRecord(image, storage);
  std::vector<Run> runs(recordRuns(record));
  const std::uint8_t* p = record.data() + kRecordHeaderSize;
  for (Run& run : runs) {
    run = {p[0], static_cast<std::uint16_t>(p[1] << 8 | p[2])};
    p += kRunSize;
  }
  return runs;
}

}  // namespace vantor::imagegen
