// The ADPCM core from a fresh state: the documented single steps, the limits that must hold
// on any input, and the block encoder against the sample-by-sample core.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "codec/adpcm_block.h"
#include "codec/adpcm_core.h"
#include "codec/adpcm_tables.h"
#include "tests/codec/speech_signal.h"

namespace tavo100 {
namespace {

TEST(AdpcmCore, Encode4BitOfMinus4096LeavesDocumentedState) {
  AdpcmState s;
  EXPECT_EQ(Encode4Bit(s, -4096), 15);
  EXPECT_EQ(s.enc4.yu, 1649);
  EXPECT_EQ(s.enc4.se, 0);
  EXPECT_EQ(s.al[1], -192);
  EXPECT_EQ(s.al[2], -128);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(s.bl[k], -128) << "bl[" << k << "]";
  EXPECT_EQ(s.dlt[1], -22);
  EXPECT_EQ(s.rlt[1], -22);
  EXPECT_EQ(s.plt[1], -22);
  // The other directions are untouched.
  EXPECT_EQ(s.dec4.yu, 544);
  EXPECT_EQ(s.enc3.yu, 544);
}

TEST(AdpcmCore, SingleStepsFromFreshState) {
  {
    AdpcmState s;
    EXPECT_EQ(Decode4Bit(s, 15), -128);
    EXPECT_EQ(s.dec4.yu, 1649);
  }
  {
    AdpcmState s;
    EXPECT_EQ(Encode3Bit(s, -4096), 7);
    EXPECT_EQ(s.enc3.yu, 1109);
  }
  {
    AdpcmState s;
    EXPECT_EQ(Encode4Bit(s, 4096), 7);
  }
  {
    AdpcmState s;  // only the low bits of a code count
    AdpcmState t;
    EXPECT_EQ(Decode4Bit(s, 0xF5), Decode4Bit(t, 0x5));
    EXPECT_EQ(Decode3Bit(s, 0xFD), Decode3Bit(t, 0x5));
  }
}

// Every entry of the six tables, pinned against the published values: from a state whose step
// size puts the quantizer's log difference of a sample exactly on a decision level (and one below
// it), the code's magnitude, the step size after it (the scale weight) and the quantized
// difference the predictor receives (the log magnitude) are worked out by hand from the tables.
struct Width {
  const char* name;
  std::vector<int> levels, logMagnitudes, weights;
  int weightScale;
  int sign;
  int (*encode)(AdpcmState&, int16_t);
  int16_t (*decode)(AdpcmState&, int);
  AdpcmDirection AdpcmState::*encoder;
  AdpcmDirection AdpcmState::*decoder;
};

int quantizedDifference(int logMagnitude, int y) {  // the inverse quantizer, by its definition
  const int dql = static_cast<int16_t>(logMagnitude + (y >> 2));
  if (dql < 0) return 0;
  return static_cast<int16_t>(((128 + (dql & 127)) << 7) >> (14 - ((dql >> 7) & 15)));
}

TEST(AdpcmCore, EveryTableEntryIsThePublishedOne) {
  const Width widths[] = {
      {"4-bit", {-124, 80, 178, 246, 300, 349, 400}, {-2048, 4, 135, 213, 273, 323, 373, 425},
       {-12, 18, 41, 64, 112, 198, 355, 1122}, 32, 8, Encode4Bit, Decode4Bit, &AdpcmState::enc4, &AdpcmState::dec4},
      {"3-bit", {8, 218, 331}, {-2048, 135, 273, 373}, {-128, 960, 4384, 18624}, 1, 4, Encode3Bit, Decode3Bit,
       &AdpcmState::enc3, &AdpcmState::dec3},
  };
  // A sample of 1024 is a difference of 256 from a zero estimate: log value (8 << 7) + 0 = 1024.
  constexpr int16_t kSample = 1024;
  constexpr int kLog = 1024;
  for (const Width& w : widths) {
    SCOPED_TRACE(w.name);
    for (std::size_t p = 0; p < w.levels.size(); ++p) {
      for (const int below : {0, 1}) {
        // y >> 2 = kLog - level (+1 to land one below the level).
        const int y = 4 * (kLog - w.levels[p] + below);
        const int magnitude = static_cast<int>(p) + 1 - below;
        SCOPED_TRACE("level " + std::to_string(w.levels[p]) + (below ? ", one below" : ""));
        const int stepAfter = std::clamp(static_cast<int>(static_cast<int16_t>(y + ((w.weights[magnitude] * w.weightScale - y) >> 5))), 544, 5120);
        const int dq = quantizedDifference(w.logMagnitudes[magnitude], y);

        AdpcmState s;
        (s.*w.encoder).yu = static_cast<int16_t>(y);
        EXPECT_EQ(w.encode(s, kSample), magnitude);
        EXPECT_EQ((s.*w.encoder).yu, stepAfter);
        EXPECT_EQ(s.dlt[1], dq);

        AdpcmState d;  // the decoder of that code, and of its negative twin
        (d.*w.decoder).yu = static_cast<int16_t>(y);
        EXPECT_EQ(w.decode(d, magnitude | w.sign), static_cast<int16_t>(std::clamp(-dq * 4, -32768, 32767) & ~0x3F));
        EXPECT_EQ((d.*w.decoder).yu, stepAfter);
      }
    }
  }
}

TEST(AdpcmCore, ZeroSamplesKeepEstimateButMovePoles) {
  AdpcmState s;
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(Encode4Bit(s, 0), 0);
    EXPECT_EQ(s.enc4.se, 0);
  }
  EXPECT_EQ(s.al[1], 951);
  EXPECT_EQ(s.al[2], 570);
}

TEST(AdpcmCore, QuantizeAndReconstructCorners) {
  // The most negative difference has magnitude -32768: exponent and mantissa 0.
  EXPECT_EQ(Quantize(-32768, 544, DecisionLevels4, 7), 8);
  EXPECT_EQ(Quantize(0, 544, DecisionLevels4, 7), 0);  // -136 lies below the first level
  EXPECT_EQ(Quantize(32767, 5120, DecisionLevels4, 7), 7);
  EXPECT_EQ(Quantize(-1, 5120, DecisionLevels3, 3), 4);
  EXPECT_EQ(Reconstruct(0, -2048, 5120), 0);  // negative log value gives 0, not -0
  EXPECT_EQ(Reconstruct(1, -2048, 544), 0);
  EXPECT_EQ(Reconstruct(1, 425, 544), -22);
  EXPECT_EQ(Reconstruct(0, 425, 5120), 10816);  // dql 1705: (169 << 7) >> 1
}

TEST(AdpcmCore, LimitsHoldOnHarshInput) {
  AdpcmState s;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> any(-32768, 32767);
  const int16_t extremes[] = {-32768, 32767, 0, -1, 1};
  for (int n = 0; n < 200000; ++n) {
    const int16_t x = (n / 1000) % 3 == 0 ? extremes[n % 5] : static_cast<int16_t>(any(rng));
    const int16_t code = static_cast<int16_t>(any(rng));
    int16_t decoded;
    switch (n % 4) {
      case 0: Encode4Bit(s, x); decoded = 0; break;
      case 1: Encode3Bit(s, x); decoded = 0; break;
      case 2: decoded = Decode4Bit(s, code); break;
      default: decoded = Decode3Bit(s, code); break;
    }
    ASSERT_EQ(decoded & 0x3F, 0);
    for (const AdpcmDirection& d : {s.enc4, s.dec4, s.enc3, s.dec3}) {
      ASSERT_GE(d.yu, 544);
      ASSERT_LE(d.yu, 5120);
    }
    ASSERT_GE(s.al[2], -12288);
    ASSERT_LE(s.al[2], 12288);
    ASSERT_LE(std::abs(s.al[1]), 15360 - s.al[2]);
  }
}

TEST(AdpcmCore, DirectionsShareOnePredictor) {
  const auto signal = testing::speechLikeSignal(400);
  AdpcmState together, apart4, apart3;
  std::vector<int> mixed, separate;
  for (size_t n = 0; n < signal.size(); ++n) {
    mixed.push_back(n % 2 ? Encode3Bit(together, signal[n]) : Encode4Bit(together, signal[n]));
    separate.push_back(n % 2 ? Encode3Bit(apart3, signal[n]) : Encode4Bit(apart4, signal[n]));
  }
  EXPECT_NE(mixed, separate);
}

// The block encoder (the library's hot path) must give the sample-by-sample result,
// across block boundaries, for every coding.
TEST(AdpcmBlock, MatchesSampleBySampleCore) {
  std::vector<int16_t> pcm = testing::speechLikeSignal(20000);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> any(-32768, 32767);
  for (int n = 0; n < 5000; ++n) pcm.push_back(static_cast<int16_t>(any(rng)));
  for (int n = 0; n < 500; ++n) pcm.push_back(n % 2 ? 32767 : -32768);
  pcm.insert(pcm.end(), 300, 0);

  for (Coding coding : {Coding::Adpcm4, Coding::Adpcm3, Coding::Linear12}) {
    SCOPED_TRACE(codeWidth(coding));
    AdpcmState reference;
    BitPacker referencePacker;
    std::vector<uint8_t> expected(maxPackedBytes(pcm.size()));
    uint8_t* e = expected.data();
    for (int16_t sample : pcm) {
      const int16_t x = scalePcm16(sample);
      const int code = coding == Coding::Adpcm4   ? Encode4Bit(reference, x)
                       : coding == Coding::Adpcm3 ? Encode3Bit(reference, x)
                                                  : (x >> 4) & 0xFFF;
      e = referencePacker.put(code, codeWidth(coding), e);
    }
    expected.resize(e - expected.data());

    AdpcmState state;
    BitPacker packer;
    std::vector<uint8_t> got(maxPackedBytes(pcm.size()));
    uint8_t* g = got.data();
    for (size_t at = 0; at < pcm.size();) {  // uneven pieces
      const size_t piece = std::min<size_t>(pcm.size() - at, 1 + (at * 7919) % 3001);
      g = encodePcm16(state, packer, coding, pcm.data() + at, piece, g);
      at += piece;
    }
    got.resize(g - got.data());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(packer.count, referencePacker.count);
    EXPECT_EQ(std::memcmp(&state, &reference, sizeof state), 0) << "state differs";
  }
}

TEST(AdpcmBlock, InputScaling) {
  struct Case {
    int16_t in, out;
  } cases[] = {{100, 98}, {-100, -98}, {32767, 32111}, {-32768, -32112}, {1, 0}, {-1, 0}, {-16, -15}};
  for (const auto& c : cases) EXPECT_EQ(scalePcm16(c.in), c.out) << c.in;
  EXPECT_EQ(scalePcm8(0), -125 * 256);
  EXPECT_EQ(scalePcm8(255), 124 * 256);
  EXPECT_EQ(scalePcm8(128), 0);
}

}  // namespace
}  // namespace tavo100
