// Shared pieces of the tests that drive libtavo100.so: a scratch folder, WAV files built
// chunk by chunk, the failure reports the library hands to its notify function, and the
// results the core gives for the same samples.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "codec/adpcm_block.h"
#include "codec/adpcm_core.h"
#include "codec/codec_library.h"

namespace tavo100::testing {

inline void putLe16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putLe32(std::vector<uint8_t>& b, uint32_t v) {
  putLe16(b, v & 0xFFFF);
  putLe16(b, v >> 16);
}

inline std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> b;
  for (int16_t s : samples) putLe16(b, static_cast<uint16_t>(s));
  return b;
}

// A RIFF WAVE file made of the chunks added in order.
class WavBuilder {
 public:
  WavBuilder& chunk(const std::string& id, const std::vector<uint8_t>& body) {
    chunks_.insert(chunks_.end(), id.begin(), id.end());
    putLe32(chunks_, static_cast<uint32_t>(body.size()));
    chunks_.insert(chunks_.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) chunks_.push_back(0);
    return *this;
  }
  WavBuilder& fmt(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t rate = 8000) {
    std::vector<uint8_t> b;
    putLe16(b, tag);
    putLe16(b, channels);
    putLe32(b, rate);
    putLe32(b, rate * channels * bits / 8);
    putLe16(b, static_cast<uint16_t>(channels * bits / 8));
    putLe16(b, bits);
    return chunk("fmt ", b);
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    putLe32(b, static_cast<uint32_t>(chunks_.size() + 4));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks_.begin(), chunks_.end());
    return b;
  }

 private:
  std::vector<uint8_t> chunks_;
};

// Every report the library handed over since the last clear.
inline std::vector<std::string>& reports() {
  static std::vector<std::string> r;
  return r;
}
inline void captureReport(char* text, int param) {
  EXPECT_EQ(param, 1);
  reports().push_back(text);
  std::free(text);
}

// What the library writes for these (already scaled) samples from a fresh state.
inline std::vector<uint8_t> coreEncode(AdpcmState& state, Coding coding, const std::vector<int16_t>& x) {
  BitPacker packer;
  std::vector<uint8_t> out(maxPackedBytes(x.size()) + 8);
  uint8_t* end = encodeScaled(state, packer, coding, x.data(), x.size(), out.data());
  end = packer.flush(codeWidth(coding), end);
  out.resize(end - out.data());
  return out;
}

class CodecFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tavo100-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    reports().clear();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<vantor::codec::CodecLibrary> load() {
    std::string error;
    auto lib = vantor::codec::CodecLibrary::load(error);
    EXPECT_TRUE(lib) << error;
    return lib;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path(name);
  }
  std::vector<uint8_t> read(const std::string& fullPath) const {
    std::ifstream f(fullPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir_;
};

}  // namespace tavo100::testing
