// One address text, three commands: hdrgen takes "0x" and one to eight digits, voice and image
// the digits with an optional "0x"; none takes anything after the digits or more than 32 bits.
// No command turns a typo into another address; each refusal names the text refused.
#include <gtest/gtest.h>

#include <string>

#include "tests/install/installed_tree.h"

namespace vantor::test {
namespace {

const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

std::uint32_t startAddress(const Bytes& file) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | file[3 + static_cast<std::size_t>(i)];
  return value;
}

TEST(AddressText, TheSameTableOnHdrgenVoiceAndImage) {
  TempDir dir;
  writeBytes(dir.file("fw.raw"), Bytes(100, 0x33));
  writeBytes(dir.file("hello.wav"), squareWaveWav(800));
  writeBytes(dir.file("red.bmp"), redBmp(2, 2));
  struct Command {
    const char* name;
    std::string arguments;  // before --address
    std::string output;
  } commands[] = {
      {"hdrgen", "hdrgen -N fw.raw", "fw.hdr"},
      {"voice", "voice hello.wav", "TAVO_DATA.HDR"},
      {"image", "image red.bmp", "Image.hdr"},
  };
  // status and start address (when written) per command: hdrgen, voice, image.
  constexpr int kUsage = 2;
  const struct {
    const char* text;
    int status[3];
    std::uint32_t start;
  } cases[] = {
      {"0x1000", {0, 0, 0}, 0x1000},
      {"1000", {kUsage, 0, 0}, 0x1000},  // hdrgen needs its "0x"
      {"0x", {kUsage, kUsage, kUsage}, 0},
      {"0xZZ", {kUsage, kUsage, kUsage}, 0},
      {"0x10O0", {kUsage, kUsage, kUsage}, 0},
      {"0x123456789", {kUsage, kUsage, kUsage}, 0},
      {"0x100000000", {kUsage, kUsage, kUsage}, 0},
  };
  for (const auto& c : cases) {
    for (std::size_t k = 0; k < 3; ++k) {
      const Command& command = commands[k];
      SCOPED_TRACE(std::string(command.name) + " --address " + c.text);
      std::filesystem::remove(dir.file(command.output));
      const ProgramRun run =
          runProgram("cd " + dir.path().string() + " && " + kVantor + " " + command.arguments + " --address '" + c.text + "'",
                     dir.path().string());
      ASSERT_EQ(run.status, c.status[k]) << run.err;
      if (run.status != 0) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(command.output)));
        const bool prefixMissing = k == 0 && std::string(c.text).rfind("0x", 0) != 0;
        if (prefixMissing) {  // the report's words, then the text refused
          EXPECT_NE(run.err.find(" >> Enter the Hexdecimal String As Parameter...."), std::string::npos) << run.err;
        }
        EXPECT_NE(run.err.find(std::string("\"") + c.text + "\""), std::string::npos) << run.err;
        continue;
      }
      EXPECT_EQ(startAddress(readBytes(dir.file(command.output))), c.start);
      EXPECT_EQ(run.err.find("Warning"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace vantor::test
