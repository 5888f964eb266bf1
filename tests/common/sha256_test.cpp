// SHA-256, with the processor's SHA instructions and with the portable rounds: the published
// vectors, and both ways giving one digest for data of every length around the block size,
// however it is split.
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantor::common {
namespace {

std::string digest(const std::string& text, bool accelerated, std::size_t split = 0) {
  Sha256 h;
  h.useAcceleration(accelerated);
  h.update(text.data(), split);
  h.update(text.data() + split, text.size() - split);
  return h.finishHex();
}

TEST(Sha256, PublishedVectorsBothWays) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const bool accelerated : {false, true}) {
    SCOPED_TRACE(accelerated ? "SHA instructions" : "portable");
    for (const auto& c : cases) EXPECT_EQ(digest(c.input, accelerated), c.digest);
  }
}

TEST(Sha256, BothWaysAgreeAtEveryLengthAndSplit) {
  if (!Sha256::accelerated()) GTEST_SKIP() << "this processor has no SHA instructions";
  std::string text(700, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>((i * 37 + i / 7) & 0xff);
  for (std::size_t length = 0; length <= text.size(); length += length < 200 ? 1 : 61) {
    const std::string part = text.substr(0, length);
    for (std::size_t split : {std::size_t{0}, length / 3, length}) {
      EXPECT_EQ(digest(part, true, split), digest(part, false)) << length << " split " << split;
    }
  }
}

}  // namespace
}  // namespace vantor::common
