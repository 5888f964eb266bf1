#include "codec/adpcm_fast.h"

#include <array>

#include "codec/adpcm_core.h"
#include "codec/adpcm_tables.h"

namespace tavo100 {
namespace {

constexpr int kFirstRow = kMinStep >> 2;  // 136
constexpr int kRows = (kMaxStep >> 2) - kFirstRow + 1;
constexpr uint16_t kNever = 0xFFFF;  // above every magnitude (0..32767)

template <int Count>
struct Row {
  uint16_t reach[Count + 1];      // magnitude from which index j + 1 is chosen; then kNever
  int16_t dq[Count + 1];          // reconstructed magnitude of each index
};

// The core's log value of a magnitude, usable while the tables are built.
constexpr int logOf(int m) {
  const int e = (m >> 1) == 0 ? 0 : 32 - __builtin_clz(static_cast<unsigned>(m >> 1));
  return (e << 7) + (((m << 7) >> e) & 0x7F);
}

constexpr int16_t reconstructed(int logMagnitude, int q) {
  const int dql = static_cast<int16_t>(logMagnitude + q);
  if (dql < 0) return 0;
  return static_cast<int16_t>(((128 + (dql & 127)) << 8) >> (15 - ((dql >> 7) & 15)));
}

// Reached only when a table entry is wrong, which stops the build.
inline void tableEntryIsWrong() {}

// Smallest magnitude m with logOf(m) - q >= level. Within exponent e (m in [2^e, 2^(e+1)))
// the log value is (e << 7) + floor(m * 128 / 2^e) - 128, which gives m directly.
constexpr uint16_t reach(int level, int q) {
  const int target = level + q;
  if (target > logOf(32767)) return kNever;
  int m = 0;
  if (target > 0) {
    const int e = target >> 7 == 0 ? 1 : target >> 7;
    const int mant = target >> 7 == 0 ? 0 : target & 127;
    m = (((128 + mant) << e) + 127) >> 7;
  }
  if (logOf(m) < target || (m > 0 && logOf(m - 1) >= target)) tableEntryIsWrong();
  return static_cast<uint16_t>(m);
}

template <int Count>
constexpr std::array<Row<Count>, kRows> buildRows(const int16_t* levels, const int16_t* logMagnitudes) {
  std::array<Row<Count>, kRows> rows{};
  for (int r = 0; r < kRows; ++r) {
    const int q = kFirstRow + r;
    for (int j = 0; j < Count; ++j) rows[r].reach[j] = reach(levels[j], q);
    rows[r].reach[Count] = kNever;
    for (int j = 0; j <= Count; ++j) rows[r].dq[j] = reconstructed(logMagnitudes[j], q);
  }
  return rows;
}

template <int Bits>
struct Fast;

template <>
struct Fast<4> {
  static constexpr int kCount = 7;
  static constexpr int kSignBit = 8;
  alignas(64) static constexpr std::array<Row<7>, kRows> rows = buildRows<7>(DecisionLevels4, LogMagnitudes4);
  static constexpr std::array<int, 8> weights = {
      ScaleWeights4[0] * 32, ScaleWeights4[1] * 32, ScaleWeights4[2] * 32, ScaleWeights4[3] * 32,
      ScaleWeights4[4] * 32, ScaleWeights4[5] * 32, ScaleWeights4[6] * 32, ScaleWeights4[7] * 32};
  static int index(int m, const Row<7>& row) {
    return (m >= row.reach[0]) + (m >= row.reach[1]) + (m >= row.reach[2]) + (m >= row.reach[3]) +
           (m >= row.reach[4]) + (m >= row.reach[5]) + (m >= row.reach[6]);
  }
  static AdpcmDirection& direction(AdpcmState& s) { return s.enc4; }
};

template <>
struct Fast<3> {
  static constexpr int kCount = 3;
  static constexpr int kSignBit = 4;
  alignas(64) static constexpr std::array<Row<3>, kRows> rows = buildRows<3>(DecisionLevels3, LogMagnitudes3);
  static constexpr std::array<int, 4> weights = {ScaleWeights3[0], ScaleWeights3[1], ScaleWeights3[2],
                                                 ScaleWeights3[3]};
  static int index(int m, const Row<3>& row) {
    return (m >= row.reach[0]) + (m >= row.reach[1]) + (m >= row.reach[2]);
  }
  static AdpcmDirection& direction(AdpcmState& s) { return s.enc3; }
};

inline int wrap16(int v) { return static_cast<int16_t>(v); }
// Branch-free on the usual targets (conditional moves).
inline int clampTo(int v, int lo, int hi) {
  v = v < lo ? lo : v;
  return v > hi ? hi : v;
}

}  // namespace

template <int Bits>
uint8_t* encodeRun(AdpcmState& s, BitPacker& packer, const int16_t* x, size_t n, uint8_t* out) {
  using F = Fast<Bits>;
  AdpcmDirection& dir = F::direction(s);
  int yu = dir.yu, se = dir.se;
  int sl = s.sl, szl = s.szl;
  int dlt1 = s.dlt[1], dlt2 = s.dlt[2], dlt3 = s.dlt[3], dlt4 = s.dlt[4], dlt5 = s.dlt[5], dlt6 = s.dlt[6];
  int rlt1 = s.rlt[1], rlt2 = s.rlt[2];
  int plt1 = s.plt[1], plt2 = s.plt[2];
  int al1 = s.al[1], al2 = s.al[2];
  int bl1 = s.bl[1], bl2 = s.bl[2], bl3 = s.bl[3], bl4 = s.bl[4], bl5 = s.bl[5], bl6 = s.bl[6];
  int plt0 = s.plt[0], rlt0 = s.rlt[0], dq = s.dlt[0];
  // The accumulator in registers (out may alias anything, the packer included).
  uint32_t bits = packer.buffer;
  int bitCount = packer.count;

  for (size_t k = 0; k < n; ++k) {
    // Quantizer and inverse quantizer.
    const auto& row = F::rows[(yu >> 2) - kFirstRow];
    const int d = wrap16((x[k] >> 2) - se);
    const int negative = d >> 31;  // 0 or -1
    const int m = (d < 0 ? -d : d) & 0x7FFF;  // |-32768| counts as 0, as in the core
    const int magnitude = F::index(m, row);
    const int code = magnitude | (negative & F::kSignBit);
    dq = (row.dq[magnitude] ^ negative) - negative;
    yu = clampTo(wrap16(yu + ((F::weights[magnitude] - yu) >> 5)), kMinStep, kMaxStep);
    bits |= static_cast<uint32_t>(code) << bitCount;
    bitCount += Bits;
    if (bitCount >= 8) {  // at most one byte per code of up to 8 bits
      *out++ = static_cast<uint8_t>(bits);
      bits >>= 8;
      bitCount -= 8;
    }

    // Predictor. Sign agreements are masks (0 when two signs agree, -1 when not), so that
    // no branch depends on the signal.
    plt0 = wrap16(dq + szl);
    rlt0 = wrap16(sl + dq);
    const int differ01 = (plt0 ^ plt1) >> 31;
    const int differ02 = (plt0 ^ plt2) >> 31;
    // Poles.
    const int w0 = clampTo(al1 * 4, -32768, 32767);
    const int wNeg = -w0 > 32767 ? 32767 : -w0;  // -(-32768) saturates
    const int w = ((wNeg + ((w0 - wNeg) & differ01)) >> 7) + (128 - (256 & differ02));
    al2 = clampTo(wrap16(w + ((al2 * 127) >> 7)), -12288, 12288);
    const int lim = 15360 - al2;
    al1 = clampTo(wrap16((192 - (384 & differ01)) + ((al1 * 255) >> 8)), -lim, lim);

    // Zeros: +g where the sign of dq agrees with the old difference's, -g where not.
    const int g = dq != 0 ? 128 : 0;
    auto zero = [g, dq](int bl, int dlt) {
      const int differ = (dq ^ dlt) >> 31;
      return wrap16(((g ^ differ) - differ) + ((bl * 255) >> 8));
    };
    bl1 = zero(bl1, dlt1);
    bl2 = zero(bl2, dlt2);
    bl3 = zero(bl3, dlt3);
    bl4 = zero(bl4, dlt4);
    bl5 = zero(bl5, dlt5);
    bl6 = zero(bl6, dlt6);

    dlt6 = dlt5;
    dlt5 = dlt4;
    dlt4 = dlt3;
    dlt3 = dlt2;
    dlt2 = dlt1;
    dlt1 = dq;
    rlt2 = rlt1;
    rlt1 = rlt0;
    plt2 = plt1;
    plt1 = plt0;

    // Sums wrap to 16 bits; wrapping once at the end gives the same low 16 bits.
    const int spl = ((al1 * rlt1) >> 14) + ((al2 * rlt2) >> 14);
    const int zeros = (((bl1 * dlt1) >> 14) + ((bl2 * dlt2) >> 14)) + (((bl3 * dlt3) >> 14) + ((bl4 * dlt4) >> 14)) +
                      (((bl5 * dlt5) >> 14) + ((bl6 * dlt6) >> 14));
    szl = wrap16(zeros);
    sl = wrap16(spl + zeros);
    se = sl;
  }

  packer.buffer = bits;
  packer.count = bitCount;
  dir.yu = static_cast<int16_t>(yu);
  dir.se = static_cast<int16_t>(se);
  s.sl = static_cast<int16_t>(sl);
  s.szl = static_cast<int16_t>(szl);
  const int dlt[7] = {dq, dlt1, dlt2, dlt3, dlt4, dlt5, dlt6};
  for (int k = 0; k < 7; ++k) s.dlt[k] = static_cast<int16_t>(dlt[k]);
  s.rlt[0] = static_cast<int16_t>(rlt0);
  s.rlt[1] = static_cast<int16_t>(rlt1);
  s.rlt[2] = static_cast<int16_t>(rlt2);
  s.plt[0] = static_cast<int16_t>(plt0);
  s.plt[1] = static_cast<int16_t>(plt1);
  s.plt[2] = static_cast<int16_t>(plt2);
  s.al[1] = static_cast<int16_t>(al1);
  s.al[2] = static_cast<int16_t>(al2);
  const int bl[7] = {s.bl[0], bl1, bl2, bl3, bl4, bl5, bl6};
  for (int k = 1; k < 7; ++k) s.bl[k] = static_cast<int16_t>(bl[k]);
  return out;
}

template uint8_t* encodeRun<4>(AdpcmState&, BitPacker&, const int16_t*, size_t, uint8_t*);
template uint8_t* encodeRun<3>(AdpcmState&, BitPacker&, const int16_t*, size_t, uint8_t*);

}  // namespace tavo100
