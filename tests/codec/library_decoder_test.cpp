// libtavo100.so's Decoder, and the whole road there and back: a speech-like signal encoded in
// one load and decoded in another, at 4 and 3 bits, with the signal-to-noise ratio.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/codec/codec_fixture.h"
#include "tests/codec/speech_signal.h"

namespace tavo100::testing {
namespace {

class Decoder : public CodecFiles {};

std::vector<int16_t> samplesOf(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s;
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) s.push_back(static_cast<int16_t>(bytes[k] | (bytes[k + 1] << 8)));
  return s;
}

TEST_F(Decoder, DecodesEveryCompleteCodeAndSaysWhichWidth) {
  const std::vector<uint8_t> codes = {0xD1, 0x00, 0x00, 0x5F, 0xE3};
  const std::string in = write("in.enc", codes);
  for (const auto& [option, width] : {std::pair{"-4", 4}, std::pair{"-3", 3}, std::pair{"-2", 4}}) {
    SCOPED_TRACE(option);
    auto lib = load();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(lib->decode(option, in, path("out.raw"), captureReport), 0);
    // "-2" selects nothing for the decoder and is not announced.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string(option) == "-2" ? "" : width == 4 ? "4-bit decoding..." : "3-bit decoding...");

    AdpcmState fresh;
    BitUnpacker unpacker;
    std::vector<int16_t> expected;
    for (uint8_t byte : codes) {
      unpacker.addByte(byte);
      while (!unpacker.needsByte(width)) {
        const int code = static_cast<int>(unpacker.take(width));
        expected.push_back(width == 4 ? Decode4Bit(fresh, code) : Decode3Bit(fresh, code));
      }
    }
    EXPECT_EQ(expected.size(), width == 4 ? 10u : 13u);
    EXPECT_EQ(samplesOf(read(path("out.raw"))), expected);
  }
}

// The decoder names the coding of each option word as it reads it, and nothing else. Options
// are read from word 1 while they begin with '-', so an input path beginning with "-3" counts.
TEST_F(Decoder, SaysTheWidthOfEachOptionItReads) {
  write("in.enc", {0x12});
  write("-3in.enc", {0x12});
  const std::string here = std::filesystem::current_path();
  std::filesystem::current_path(path(""));
  const struct {
    std::vector<std::string> words;
    const char* said;
  } cases[] = {
      {{"Decode", "in.enc", "out.raw"}, ""},
      {{"Decode", "-3", "in.enc", "out.raw"}, "3-bit decoding..."},
      {{"Decode", "-4", "-3in.enc", "out.raw"}, "4-bit decoding...3-bit decoding..."},
      {{"Decode", "-2", "in.enc", "out.raw"}, ""},
      {{"Decode", "-x", "in.enc", "out.raw"}, ""},
  };
  for (const auto& c : cases) {
    auto lib = load();
    std::vector<std::string> words = c.words;
    if (words.size() == 3) words.insert(words.begin() + 1, "/no-option-here");  // argc 4, word 1 no option
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    ::testing::internal::CaptureStdout();
    lib->decoder()(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.said) << c.words[1];
  }
  std::filesystem::current_path(here);
}

// Bits left at the end of one input come first in the next call of the same load.
TEST_F(Decoder, KeepsLeftoverBitsForTheNextCall) {
  auto lib = load();
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(lib->decode("-3", write("a.enc", {0xFF}), path("a.raw")), 0);  // 2 codes, 2 bits left
  ASSERT_EQ(lib->decode("-3", write("b.enc", {0x00}), path("b.raw")), 0);  // 10 bits: 3 codes
  ASSERT_EQ(lib->decode("-3", write("c.enc", {}), path("c.raw")), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "3-bit decoding...3-bit decoding...3-bit decoding...");

  AdpcmState fresh;
  std::vector<int16_t> expectedA = {Decode3Bit(fresh, 7), Decode3Bit(fresh, 7)};
  std::vector<int16_t> expectedB = {Decode3Bit(fresh, 3), Decode3Bit(fresh, 0), Decode3Bit(fresh, 0)};
  EXPECT_EQ(samplesOf(read(path("a.raw"))), expectedA);
  EXPECT_EQ(samplesOf(read(path("b.raw"))), expectedB);
  EXPECT_TRUE(read(path("c.raw")).empty());  // one bit left: no code
}

TEST_F(Decoder, RoundTripOfSpeechLikeSignal) {
  const std::vector<int16_t> signal = speechLikeSignal(8000 * 4);
  std::vector<int16_t> reference;  // what the encoder sees: the samples times 0.98
  for (int16_t s : signal) reference.push_back(scalePcm16(s));
  auto wav = WavBuilder().fmt(1, 1, 16).chunk("data", pcm16Bytes(signal)).bytes();
  const std::string in = write("speech.wav", wav);

  for (const auto& [option, floorDb] : {std::pair{"-4", 25.0}, std::pair{"-3", 19.0}}) {
    {
      auto encoder = load();
      ASSERT_EQ(encoder->encode(option, in, path("speech.enc"), captureReport), 0);
    }
    auto decoder = load();  // a fresh load, as on the device
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(decoder->decode(option, path("speech.enc"), path("speech.raw"), captureReport), 0);
    ::testing::internal::GetCapturedStdout();
    const std::vector<int16_t> decoded = samplesOf(read(path("speech.raw")));
    ASSERT_GE(decoded.size(), reference.size());
    const double snr = snrDb(reference, decoded);
    std::printf("round trip %s: SNR %.2f dB over %zu samples\n", option, snr, reference.size());
    RecordProperty(std::string("snr") + option, std::to_string(snr));
    EXPECT_GT(snr, floorDb) << option;
  }
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace tavo100::testing
