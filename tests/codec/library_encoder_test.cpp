// libtavo100.so's Encoder, loaded by name as the hosts load it: what it reads from WAV and
// headerless files, what it writes, the reports it hands over, and the state it keeps
// between calls of one load.
#include <gtest/gtest.h>

#include "tests/codec/codec_fixture.h"
#include "tests/codec/speech_signal.h"

namespace tavo100::testing {
namespace {

using Library = vantor::codec::CodecLibrary;

// Adds nothing to CodecFiles; it only groups these tests under their own name.
class Encoder : public CodecFiles {};

// One sample layout of a test WAV file; the tag is written into the fmt chunk.
struct Layout {
  const char* name;
  int channels;
  int bits;
  uint16_t tag;  // 1 or 0xFFFE
};

// Builds the body of an extensible fmt chunk: the 16 standard bytes, then the extension. The first
// byte of the subformat GUID is 1 when pcm is set and 3 otherwise.
std::vector<uint8_t> extensibleFmt(uint16_t channels, uint16_t bits, bool pcm) {
  std::vector<uint8_t> b;
  putLe16(b, 0xFFFE);
  putLe16(b, channels);
  putLe32(b, 8000);
  putLe32(b, 8000u * channels * bits / 8);
  putLe16(b, static_cast<uint16_t>(channels * bits / 8));
  putLe16(b, bits);
  // The extension size is 22 bytes: 2 bytes of valid bits, 4 bytes of channel mask and the 16-byte
  // GUID.
  putLe16(b, 22);
  putLe16(b, bits);
  putLe32(b, channels == 1 ? 4 : 3);
  const uint8_t guid[16] = {static_cast<uint8_t>(pcm ? 1 : 3), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  b.insert(b.end(), guid, guid + 16);
  return b;
}

// Every sample layout, every coding: the library writes what the core gives for the first
// channel's scaled samples of the data chunk, nothing of the chunks around it.
TEST_F(Encoder, WritesTheCoreCodesOfTheDataChunk) {
  // An odd number of samples gives mono8 an odd-sized data chunk, so the fill byte after it is
  // exercised as well.
  const std::vector<int16_t> left = speechLikeSignal(3001);
  const Layout layouts[] = {{"mono16", 1, 16, 1}, {"mono8", 1, 8, 1},   {"stereo16", 2, 16, 1},
                            {"stereo8", 2, 8, 1}, {"ext16", 1, 16, 0xFFFE}};
  const std::pair<const char*, Coding> codings[] = {
      {"-4", Coding::Adpcm4}, {"-3", Coding::Adpcm3}, {"-2", Coding::Linear12}};

  for (const Layout& l : layouts) {
    std::vector<uint8_t> data;
    std::vector<int16_t> expectedInput;
    for (size_t n = 0; n < left.size(); ++n) {
      // The second channel carries a different signal, so output that read from the wrong channel
      // would not match.
      const int16_t other = static_cast<int16_t>(-left[n] / 3 + 7);
      if (l.bits == 16) {
        putLe16(data, static_cast<uint16_t>(left[n]));
        if (l.channels == 2) putLe16(data, static_cast<uint16_t>(other));
        expectedInput.push_back(scalePcm16(left[n]));
      } else {
        // An 8-bit sample is the high byte moved into the unsigned range. For example, -2000 >> 8
        // is -8 (an arithmetic shift), and -8 + 128 is 120.
        const uint8_t byte = static_cast<uint8_t>((left[n] >> 8) + 128);
        data.push_back(byte);
        if (l.channels == 2) data.push_back(static_cast<uint8_t>((other >> 8) + 128));
        expectedInput.push_back(scalePcm8(byte));
      }
    }
    WavBuilder wav;
    // A 3-byte body is followed by a fill byte, so the parser must skip 4 bytes to reach the fmt
    // chunk.
    wav.chunk("LIST", {'o', 'd', 'd'});  // odd size: a fill byte follows
    if (l.tag == 1) {
      wav.fmt(1, static_cast<uint16_t>(l.channels), static_cast<uint16_t>(l.bits));
    } else {
      wav.chunk("fmt ", extensibleFmt(static_cast<uint16_t>(l.channels), static_cast<uint16_t>(l.bits), true));
    }
    // The chunks before and after data must be skipped; none of the 999 junk bytes may reach the
    // output.
    wav.chunk("fact", {1, 2, 3, 4}).chunk("data", data).chunk("junk", std::vector<uint8_t>(999, 0x55));
    const std::string in = write(std::string(l.name) + ".wav", wav.bytes());

    for (const auto& [option, coding] : codings) {
      SCOPED_TRACE(std::string(l.name) + " " + option);
      // A fresh load for each coding, because one load carries the ADPCM state from call to call.
      auto lib = load();
      const std::string out = path("out.enc");
      ASSERT_EQ(lib->encode(option, in, out, captureReport), 0);
      AdpcmState fresh;
      EXPECT_EQ(read(out), coreEncode(fresh, coding, expectedInput));
    }
  }
  EXPECT_TRUE(reports().empty());
}

// In stereo each frame's first sample is converted as long as it is there: a data chunk, or a
// file, that ends after the first sample of its last frame still gives that frame's code.
TEST_F(Encoder, StereoEndingAfterTheFirstSampleOfAFrameConvertsIt) {
  const std::vector<int16_t> left = {1000, -2000, 3000, -4000, 5000};
  for (const int bits : {16, 8}) {
    for (const bool fileEnds : {false, true}) {
      SCOPED_TRACE(std::to_string(bits) + (fileEnds ? " bits, the file ends" : " bits, the data chunk ends"));
      std::vector<uint8_t> data;
      std::vector<int16_t> expectedInput;
      for (std::size_t n = 0; n < left.size(); ++n) {
        if (bits == 16) {
          putLe16(data, static_cast<uint16_t>(left[n]));
          // Every frame except the last gets a second sample of 77; the last frame has only its
          // first sample.
          if (n + 1 < left.size()) putLe16(data, 77);  // the last frame: its first sample only
          expectedInput.push_back(scalePcm16(left[n]));
        } else {
          const auto byte = static_cast<uint8_t>((left[n] >> 8) + 128);
          data.push_back(byte);
          // 128 is the 8-bit midpoint, which scales to zero.
          if (n + 1 < left.size()) data.push_back(128);
          expectedInput.push_back(scalePcm8(byte));
        }
      }
      std::vector<uint8_t> file = WavBuilder().fmt(1, 2, static_cast<uint16_t>(bits)).chunk("data", data).bytes();
      if (fileEnds) {
        // The data chunk claims whole frames; the file stops after the first sample of the last.
        const std::size_t sizeAt = file.size() - data.size() - (data.size() % 2) - 4;
        // Whole frames: 5 frames × 2 channels × bytes per sample, for example 20 bytes at 16 bits
        // where only 18 are present.
        const uint32_t claimed = static_cast<uint32_t>(left.size() * 2 * (bits / 8));
        for (int i = 0; i < 4; ++i) file[sizeAt + i] = static_cast<uint8_t>(claimed >> (8 * i));
        // At 8 bits this drops the fill byte, so the file ends right after the ninth data byte.
        file.resize(file.size() - (data.size() % 2));  // no fill byte: the file just ends
      }
      auto lib = load();
      ASSERT_EQ(lib->encode("-4", write("st.wav", file), path("out.enc"), captureReport), 0);
      AdpcmState fresh;
      EXPECT_EQ(read(path("out.enc")), coreEncode(fresh, Coding::Adpcm4, expectedInput));
    }
  }
}

TEST_F(Encoder, ReadsOtherNamesAsHeaderlessSamplesToTheEnd) {
  const std::vector<int16_t> samples = speechLikeSignal(2500);
  std::vector<uint8_t> bytes = pcm16Bytes(samples);
  // The extra byte makes the byte count odd; the half sample must not produce a code.
  bytes.push_back(0x7F);  // a truncated last sample is dropped
  std::vector<int16_t> scaled;
  for (int16_t s : samples) scaled.push_back(scalePcm16(s));

  // "voice.WAV.raw" contains ".WAV" but ends in ".raw", so it is read as raw samples.
  for (const char* name : {"voice.pcm", "voice.WAV.raw"}) {
    auto lib = load();
    ASSERT_EQ(lib->encode("-4", write(name, bytes), path("out.enc"), captureReport), 0);
    AdpcmState fresh;
    EXPECT_EQ(read(path("out.enc")), coreEncode(fresh, Coding::Adpcm4, scaled)) << name;
  }
  // The WAV test ignores letter case: a capital ".WAV" is parsed, not read as samples.
  auto lib = load();
  const auto wav = WavBuilder().fmt(1, 1, 16).chunk("data", pcm16Bytes({-16})).bytes();
  // scalePcm16(-16) is -15, and -15 >> 4 is -1, so the 12-bit code is 0xFFF. The flush adds one
  // zero code to complete the bytes: FF 0F 00.
  ASSERT_EQ(lib->encode("-2", write("LOUD.WAV", wav), path("out.enc"), captureReport), 0);
  EXPECT_EQ(read(path("out.enc")), (std::vector<uint8_t>{0xFF, 0x0F, 0x00}));
}

TEST_F(Encoder, EmptyDataGivesEmptyOutput) {
  auto lib = load();
  const auto wav = WavBuilder().fmt(1, 1, 16).chunk("data", {}).bytes();
  ASSERT_EQ(lib->encode("-3", write("empty.wav", wav), path("out.enc"), captureReport), 0);
  // The output file is created even when there is nothing to write into it.
  EXPECT_TRUE(std::filesystem::exists(path("out.enc")));
  EXPECT_TRUE(read(path("out.enc")).empty());
  EXPECT_TRUE(reports().empty());
}

TEST_F(Encoder, OptionWordSelectsTheCoding) {
  const auto wav = WavBuilder().fmt(1, 1, 16).chunk("data", pcm16Bytes({-16, 100})).bytes();
  const std::string in = write("a.wav", wav);
  const std::string out = path("out.enc");
  auto run = [&](std::vector<std::string> words) {
    auto lib = load();
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // The vector ends with a null pointer, as a C argument vector does; the count leaves it out.
    argv.push_back(nullptr);
    EXPECT_EQ(lib->encoder()(static_cast<int>(words.size()), argv.data(), nullptr, nullptr, 0, nullptr), 0);
    return read(out);
  };
  // -15 >> 4 is -1, giving 0xFFF, and 98 >> 4 is 6. Packed low bits first this is 0x006FFF, which
  // is the bytes FF 6F 00.
  const auto linear = std::vector<uint8_t>{0xFF, 0x6F, 0x00};  // -15 >> 4, 98 >> 4
  EXPECT_EQ(run({"Encode", "-2", in, out}), linear);
  AdpcmState fresh4, fresh3;
  const std::vector<int16_t> scaled = {-15, 98};
  const auto fourBit = coreEncode(fresh4, Coding::Adpcm4, scaled);
  // Two 4-bit codes fill exactly one byte, so the flush adds nothing.
  EXPECT_EQ(fourBit.size(), 1u);
  EXPECT_EQ(run({"Encode", "-x", in, out}), fourBit);  // unknown: the 4-bit default
  EXPECT_EQ(run({"Encode", "-4", in, out}), fourBit);
  EXPECT_EQ(run({"Encode", "-3", in, out}), coreEncode(fresh3, Coding::Adpcm3, scaled));
  // Two 3-bit codes use 6 bits. Completing them to whole bytes takes 8 codes, which is 24 bits or
  // 3 bytes.
  EXPECT_EQ(read(out).size(), 3u);  // two codes and six zero codes
}

struct FailureCase {
  const char* name;
  std::vector<uint8_t> file;
  const char* expected;  // "%s" stands for the input path
  bool outputCreated;
};

// The reports, their exact texts and what is left on disk.
TEST_F(Encoder, ReportsEachFailureOnceAndReturnsMinusOne) {
  const auto data = pcm16Bytes({1, 2, 3, 4});
  std::vector<uint8_t> notRiff = WavBuilder().fmt(1, 1, 16).chunk("data", data).bytes();
  // Byte 3 is the last letter of "RIFF", so the report shows "RIFX".
  notRiff[3] = 'X';
  std::vector<uint8_t> notWave = WavBuilder().fmt(1, 1, 16).chunk("data", data).bytes();
  // Bytes 8 to 11 hold the form type, "WAVE" in a valid file.
  std::copy_n("AVI ", 4, notWave.begin() + 8);
  std::vector<uint8_t> hugeChunk = WavBuilder().chunk("LIST", {1, 2}).fmt(1, 1, 16).chunk("data", data).bytes();
  // Bytes 16 to 19 are the LIST chunk's size field (12 header bytes, then a 4-byte ID). A chunk of
  // that size runs past the end of the file, so the fmt chunk is never reached.
  hugeChunk[16] = hugeChunk[17] = hugeChunk[18] = hugeChunk[19] = 0xFF;  // LIST size 4 GiB - 1

  // Only the 24-bit case leaves an output file, and it is empty: for that case the output is
  // opened before the sample width is rejected.
  const FailureCase cases[] = {
      {"not riff", notRiff, "Incorrect Wave format :\n\tRIFF ID : RIFX\n", false},
      {"not wave", notWave, "Incorrect Wave format :\n\tgroupID : AVI \n", false},
      {"short", {'R', 'I'}, "Incorrect Wave format :\n\tRIFF ID : RI\n", false},
      {"six channels", WavBuilder().fmt(1, 6, 16).chunk("data", data).bytes(),
       "Wave file has too many channels : 6\n", false},
      {"24 bits", WavBuilder().fmt(1, 1, 24).chunk("data", data).bytes(),
       "Unsupported format : BitsPerSample - 24\n", true},
      {"no fmt", WavBuilder().chunk("data", data).bytes(), "Incorrect Wave format :\n\tno fmt chunk\n", false},
      {"past the end", hugeChunk, "Incorrect Wave format :\n\tno fmt chunk\n", false},
      {"no data", WavBuilder().fmt(1, 1, 16).chunk("LIST", data).bytes(),
       "Incorrect Wave format :\n\tno data chunk\n", false},
      {"short fmt", WavBuilder().chunk("fmt ", {1, 0, 1, 0}).chunk("data", data).bytes(),
       "Incorrect Wave format :\n\tfmt chunk too short\n", false},
      {"mu-law", WavBuilder().fmt(7, 1, 8).chunk("data", data).bytes(), "Unsupported format : FormatTag - 7\n", false},
      {"float", WavBuilder().fmt(3, 1, 32).chunk("data", data).bytes(), "Unsupported format : FormatTag - 3\n", false},
      {"extensible float", WavBuilder().chunk("fmt ", extensibleFmt(1, 32, false)).chunk("data", data).bytes(),
       "Unsupported format : FormatTag - 65534\n", false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    reports().clear();
    // Removing any earlier output makes the existence check reflect this case alone.
    std::filesystem::remove(path("out.enc"));
    const std::string in = write("in.wav", c.file);
    auto lib = load();
    EXPECT_EQ(lib->encode("-4", in, path("out.enc"), captureReport), -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], c.expected);
    EXPECT_EQ(std::filesystem::exists(path("out.enc")), c.outputCreated);
    if (c.outputCreated) {
      EXPECT_EQ(std::filesystem::file_size(path("out.enc")), 0u);
    }
  }
}

TEST_F(Encoder, ReportsUnopenableFilesWithTheInputPath) {
  const std::string in = write("in.wav", WavBuilder().fmt(1, 1, 16).chunk("data", {}).bytes());
  auto lib = load();
  EXPECT_EQ(lib->encode("-4", path("missing.wav"), path("out.enc"), captureReport), -1);
  // A missing output folder is reported with the input path, as the expected texts below show.
  EXPECT_EQ(lib->encode("-4", in, path("no/such/folder/out.enc"), captureReport), -1);
  EXPECT_EQ(lib->decode("-4", path("missing.enc"), path("out.raw"), captureReport), -1);
  EXPECT_EQ(lib->decode("-4", in, path("no/such/folder/out.raw"), captureReport), -1);
  EXPECT_EQ(reports(), (std::vector<std::string>{path("missing.wav") + " file not found to read.\n",
                                                 in + " file not found to read.\n",
                                                 path("missing.enc") + " file not found to read.\n",
                                                 in + " file not found to read.\n"}));
  // Without a notify function the report is dropped quietly.
  EXPECT_EQ(lib->encode("-4", path("missing.wav"), path("out.enc")), -1);
}

// A full disk is a failure, not a success with a short file; the next call starts clean.
TEST_F(Encoder, ReportsWhatCouldNotBeWritten) {
  // Every write to /dev/full fails, which stands in for a full disk.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::vector<int16_t> samples = speechLikeSignal(20001);
  const std::string in = write("in.pcm", pcm16Bytes(samples));
  auto lib = load();
  EXPECT_EQ(lib->encode("-3", in, "/dev/full", captureReport), -1);
  ::testing::internal::CaptureStdout();
  // Standard output is captured because the decoder announces its width there.
  EXPECT_EQ(lib->decode("-4", in, "/dev/full", captureReport), -1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(reports(), (std::vector<std::string>{"/dev/full file could not be written.\n",
                                                 "/dev/full file could not be written.\n"}));
  // One sample gives one 4-bit code, which the flush completes with a zero code. Any bits left
  // over from the failed calls would show up in the high nibble.
  ASSERT_EQ(lib->encode("-4", write("one.pcm", pcm16Bytes({1000})), path("one.enc")), 0);
  const auto one = read(path("one.enc"));  // the code in the low nibble, no stale bits before it
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0] & 0xF0, 0);
}

TEST_F(Encoder, CutsLongReportsTo511Characters) {
  // No file by this name exists. The not-found report is longer than 511 characters and must be
  // cut to exactly that length.
  const std::string in = path(std::string(600, 'p') + ".wav");
  auto lib = load();
  EXPECT_EQ(lib->encode("-4", in, path("out.enc"), captureReport), -1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0], in.substr(0, 511));
}

TEST_F(Encoder, RejectsAnArgumentVectorWithoutPaths) {
  auto lib = load();
  char word0[] = "Encode";
  char word1[] = "-4";
  char* argv[] = {word0, word1, nullptr};
  // With argc 2 there are no input or output paths; the notify function goes in the fourth
  // argument, cast to void*.
  EXPECT_EQ(lib->encoder()(2, argv, nullptr, reinterpret_cast<void*>(&captureReport), 0, nullptr), -1);
  EXPECT_EQ(reports().size(), 1u);
}

// One load keeps the ADPCM state from file to file; a new load starts afresh.
TEST_F(Encoder, CarriesStateAcrossCallsOfOneLoad) {
  // The odd count of 4-bit codes leaves a half byte, so a.enc ends with a flushed zero code, and
  // b.enc must start on a fresh byte.
  const std::vector<int16_t> a = speechLikeSignal(1501);
  const std::vector<int16_t> signal = speechLikeSignal(4000);
  // b continues from the middle of a longer signal, so the state it inherits from a differs from a
  // fresh one.
  const std::vector<int16_t> b(signal.begin() + 2000, signal.end());
  const std::string inA = write("a.pcm", pcm16Bytes(a));
  const std::string inB = write("b.pcm", pcm16Bytes(b));
  std::vector<int16_t> scaledA, scaledB;
  for (int16_t s : a) scaledA.push_back(scalePcm16(s));
  for (int16_t s : b) scaledB.push_back(scalePcm16(s));

  AdpcmState carried;
  const auto expectedA = coreEncode(carried, Coding::Adpcm4, scaledA);
  const auto expectedB = coreEncode(carried, Coding::Adpcm3, scaledB);
  AdpcmState fresh;
  const auto freshB = coreEncode(fresh, Coding::Adpcm3, scaledB);
  // If carried and fresh state gave the same bytes, the checks below could not tell the two apart.
  ASSERT_NE(expectedB, freshB);

  {
    auto lib = load();
    ASSERT_EQ(lib->encode("-4", inA, path("a.enc")), 0);
    ASSERT_EQ(lib->encode("-3", inB, path("b.enc")), 0);
    EXPECT_EQ(read(path("a.enc")), expectedA);
    EXPECT_EQ(read(path("b.enc")), expectedB);
  }
  // A second load must start from a fresh state and reproduce the fresh result.
  auto lib = load();
  ASSERT_EQ(lib->encode("-3", inB, path("b.enc")), 0);
  EXPECT_EQ(read(path("b.enc")), freshB);
}

}  // namespace
}  // namespace tavo100::testing
