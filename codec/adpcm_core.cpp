/*
 * Reference ADPCM path that is exact to the bit: encode and decode run Quantize, Reconstruct, the
 * step-size update and the predictor update in that order. Each direction's next estimate se is
 * therefore the predictor output that follows its own sample. Width<Bits> supplies each width's
 * decision levels, sign bit, magnitude mask and step weights, with the 4-bit weights times 32. All
 * four directions update the same predictor fields in AdpcmState, so mixing directions on one
 * state changes later results.
 */
#include "codec/adpcm_core.h"

#include "codec/adpcm_tables.h"

namespace tavo100 {
namespace {

inline int16_t wrap16(int v) { return static_cast<int16_t>(v); }

template <int Bits>
struct Width;

template <>
struct Width<4> {
  static constexpr const int16_t* levels = DecisionLevels4;
  static constexpr int count = 7;
  static constexpr int signBit = 8;
  static constexpr int mask = 7;
  static constexpr const int16_t* logMagnitudes = LogMagnitudes4;
  static int weight(int magnitude) { return ScaleWeights4[magnitude] * 32; }
};

template <>
struct Width<3> {
  static constexpr const int16_t* levels = DecisionLevels3;
  static constexpr int count = 3;
  static constexpr int signBit = 4;
  static constexpr int mask = 3;
  static constexpr const int16_t* logMagnitudes = LogMagnitudes3;
  static int weight(int magnitude) { return ScaleWeights3[magnitude]; }
};

template <int Bits>
int encode(AdpcmState& state, AdpcmDirection& dir, int16_t sample) {
  using W = Width<Bits>;
  // The sample loses two bits before differencing, and decode multiplies by 4 to restore the
  // scale.
  const int x = sample >> 2;
  const int16_t d = wrap16(x - dir.se);
  const int y = dir.yu;
  const int i = Quantize(d, y, W::levels, W::count);
  const int dq = Reconstruct(i & W::signBit, W::logMagnitudes[i & W::mask], y);
  // Quantize and Reconstruct must both use the old step size y, so the update comes after them.
  dir.yu = NextStepSize(y, W::weight(i & W::mask));
  dir.se = UpdatePredictor(state, dq);
  return i;
}

template <int Bits>
int16_t decode(AdpcmState& state, AdpcmDirection& dir, int code) {
  using W = Width<Bits>;
  const int i = code & (W::signBit | W::mask);
  const int y = dir.yu;
  const int dq = Reconstruct(i & W::signBit, W::logMagnitudes[i & W::mask], y);
  const int sr = wrap16(dir.se + dq);
  dir.yu = NextStepSize(y, W::weight(i & W::mask));
  dir.se = UpdatePredictor(state, dq);
  // The result is saturated to 16 bits and its six low bits are cleared: sr 1000 gives 4000, then
  // 3968.
  int v = sr * 4;
  v = v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
  return wrap16(v & ~0x3F);
}

}  // namespace

int Quantize(int16_t d, int y, const int16_t* levels, int count) {
  const int16_t m = wrap16(d < 0 ? -d : d);  // -32768 stays -32768
  // A negative magnitude has exponent 0 and mantissa 0.
  const int dl = m < 0 ? 0 : LogOfMagnitude(m);
  const int dln = wrap16(dl - (y >> 2));
  int i = 0;
  while (i < count && levels[i] <= dln) ++i;
  // Setting count + 1 turns index 4 for d -10 into code 12 with 4-bit levels.
  if (d < 0) i |= count + 1;
  return i;
}

int16_t Reconstruct(int negative, int logMagnitude, int y) {
  const int dql = wrap16(logMagnitude + (y >> 2));
  // Index 0's log value -2048 plus any step size in range stays negative, so it reconstructs as
  // zero.
  if (dql < 0) return 0;
  const int dex = (dql >> 7) & 15;
  const int dqt = 128 + (dql & 127);
  // (dqt << 7) >> (14 - dex), written so that no shift count is ever negative.
  const int dq = wrap16((dqt << 8) >> (15 - dex));
  return negative != 0 ? wrap16(-dq) : wrap16(dq);
}

int16_t UpdatePredictor(AdpcmState& s, int dq) {
  s.dlt[0] = wrap16(dq);
  s.rlt[0] = wrap16(s.sl + dq);
  s.plt[0] = wrap16(dq + s.szl);

  const int s0 = s.plt[0] >> 15;
  const int s1 = s.plt[1] >> 15;
  const int s2 = s.plt[2] >> 15;

  // Second pole.
  int w = s.al[1] * 4;
  w = w > 32767 ? 32767 : (w < -32768 ? -32768 : w);
  // When the two newest partial signals agree in sign the term is negated, and -32768 saturates to
  // 32767 instead of wrapping.
  if (s0 == s1) w = w == -32768 ? 32767 : -w;
  w >>= 7;
  w += s0 == s2 ? 128 : -128;
  int al2 = wrap16(w + ((s.al[2] * 127) >> 7));
  al2 = al2 > 12288 ? 12288 : (al2 < -12288 ? -12288 : al2);
  s.al[2] = wrap16(al2);

  // First pole.
  int al1 = wrap16((s0 == s1 ? 192 : -192) + ((s.al[1] * 255) >> 8));
  // The first pole's bound depends on the new al2, so the second pole must be updated first.
  const int lim = wrap16(15360 - al2);
  if (al1 > lim) {
    al1 = lim;
  } else if (al1 < -lim) {
    al1 = -lim;
  }
  s.al[1] = wrap16(al1);

  // Zeros.
  const int g = dq != 0 ? 128 : 0;
  const int t = wrap16(dq) >> 15;
  for (int k = 1; k <= 6; ++k) {
    // Each zero coefficient decays by 255/256 and moves 128 toward agreement in sign with the new
    // difference, or only decays when dq is 0.
    s.bl[k] = wrap16((t == (s.dlt[k] >> 15) ? g : -g) + ((s.bl[k] * 255) >> 8));
  }

  // Histories.
  for (int k = 6; k >= 1; --k) s.dlt[k] = s.dlt[k - 1];
  s.rlt[2] = s.rlt[1];
  s.rlt[1] = s.rlt[0];
  s.plt[2] = s.plt[1];
  s.plt[1] = s.plt[0];

  // Pole and zero sections.
  int spl = wrap16((s.al[1] * s.rlt[1]) >> 14);
  spl = wrap16(spl + ((s.al[2] * s.rlt[2]) >> 14));
  int szl = wrap16((s.bl[1] * s.dlt[1]) >> 14);
  for (int k = 2; k <= 6; ++k) szl = wrap16(szl + ((s.bl[k] * s.dlt[k]) >> 14));
  s.szl = wrap16(szl);
  s.sl = wrap16(spl + szl);
  return s.sl;
}

int Encode4Bit(AdpcmState& state, int16_t sample) { return encode<4>(state, state.enc4, sample); }
int16_t Decode4Bit(AdpcmState& state, int code) { return decode<4>(state, state.dec4, code); }
int Encode3Bit(AdpcmState& state, int16_t sample) { return encode<3>(state, state.enc3, sample); }
int16_t Decode3Bit(AdpcmState& state, int code) { return decode<3>(state, state.dec3, code); }

}  // namespace tavo100
