// HEX files written by real tools (srec_cat of Debian's srecord, GNU objcopy): the image file
// equals the flat binary srec_cat makes of the same HEX file up to the last data byte, and
// holds zeros after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headergen/conversion.h"
#include "test_files.h"

namespace hg = vantor::headergen;
using vantor::test::Bytes;
using vantor::test::readBytes;
using vantor::test::runProgram;

namespace {

// One raw input file of size bytes, which the tool places at address.
struct Piece {
  std::uint32_t address;
  std::size_t size;
};

// expectType02 tells whether the HEX file the tool writes must contain a type 02 (segment address)
// record.
struct Case {
  const char* name;
  const char* tool;  // "srec_cat" or "objcopy"
  int recordLength;  // srec_cat only; objcopy writes 16
  bool segmented;    // srec_cat only: type 02 records in place of type 04
  std::vector<Piece> pieces;
  bool expectType02;
};

// Builds the tool's argument list from a case. objcopy takes only the first piece, read as binary
// and shifted to its address. srec_cat takes every pieceN.raw with its -offset, and writes records
// of recordLength bytes.
std::vector<std::string> toolCommand(const Case& c, const vantor::test::TempDir& dir,
                                     const std::string& hex) {
  std::vector<std::string> argv;
  if (std::string(c.tool) == "objcopy") {
    // objcopy takes one binary input placed at one address.
    return {"objcopy", "-I", "binary", "-O", "ihex", "--change-addresses",
            std::to_string(c.pieces.front().address), dir.file("piece0.raw"), hex};
  }
  argv = {"srec_cat"};
  for (std::size_t i = 0; i < c.pieces.size(); ++i) {
    argv.insert(argv.end(), {dir.file("piece" + std::to_string(i) + ".raw"), "-Binary", "-offset",
                             std::to_string(c.pieces[i].address)});
  }
  argv.insert(argv.end(), {"-o", hex, "-Intel", "-Output_Block_Size=" + std::to_string(c.recordLength)});
  // With segmented set, this option makes srec_cat write type 02 records instead of type 04.
  if (c.segmented) argv.push_back("-address-length=3");
  return argv;
}

}  // namespace

TEST(RealToolHexFiles, ImageFileEqualsTheFlatBinaryOfSrecCat) {
  // The sizes reach up to the full 0x20000 image, as in srec64seg. The gap cases leave unwritten
  // stretches that must read as zero.
  const Case cases[] = {
      {"srec16", "srec_cat", 16, false, {{0x100, 0x3000}}, false},
      {"srec32", "srec_cat", 32, false, {{0x1000, 0xF000}}, false},
      {"srec64", "srec_cat", 64, false, {{0x0, 0xFFFF}}, false},
      {"srec32gaps", "srec_cat", 32, false, {{0x10, 0x123}, {0x9000, 0x2345}, {0xF000, 0x400}}, false},
      {"srec64gapsseg", "srec_cat", 64, true, {{0x10, 0x123}, {0x18000, 0x2345}}, true},
      {"srec16seg", "srec_cat", 16, true, {{0x2000, 0x14000}}, true},
      {"srec32seg", "srec_cat", 32, true, {{0xFF00, 0x300}, {0x1F000, 0x1000}}, true},
      {"srec64seg", "srec_cat", 64, true, {{0x0, 0x20000}}, true},
      {"objcopy", "objcopy", 16, false, {{0x1000, 0x2FFF}}, false},
      {"objcopyseg", "objcopy", 16, false, {{0x12000, 0x8000}}, true},
  };
  if (!vantor::test::haveTool("srec_cat") || !vantor::test::haveTool("objcopy")) {
    GTEST_SKIP() << "srec_cat or objcopy is not installed (scripts/setup.sh installs them)";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vantor::test::TempDir dir;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      vantor::test::writeBytes(dir.file("piece" + std::to_string(i) + ".raw"),
                              vantor::test::patternBytes(c.pieces[i].size, 10 + i));
    }
    const std::string hex = dir.file("fw.hex");
    const auto made = runProgram(toolCommand(c, dir, hex));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const Bytes hexBytes = readBytes(hex);
    const std::string hexText(hexBytes.begin(), hexBytes.end());
    // This checks that the tool really wrote the kind of extended address record the case is meant
    // to test.
    EXPECT_EQ(hexText.find(":02000002") != std::string::npos, c.expectType02);
    // No non-zero type 04 record: its shift differs on purpose.
    for (auto at = hexText.find(":02000004"); at != std::string::npos;
         at = hexText.find(":02000004", at + 1)) {
      // The 13 characters are ":02000004" plus the four value digits, so only a zero value passes.
      ASSERT_EQ(hexText.substr(at, 13), ":020000040000");
    }

    // srec_cat's flat binary of the same HEX file is the reference. Its size is taken as the top,
    // one past the last data byte.
    const auto flat = runProgram({"srec_cat", hex, "-Intel", "-o", dir.file("ref.raw"), "-Binary"});
    ASSERT_EQ(flat.exitCode, 0) << flat.err;
    const Bytes reference = readBytes(dir.file("ref.raw"));

    // The conversion is called in-process with -I at 0x0. The report callback keeps only the last
    // line, which is shown if the size check fails.
    hg::ConversionInputs in;
    in.inputPath = hex;
    in.option = hg::Option::I;
    in.addressText = "0x0";
    std::string last;
    hg::convert(in, [&last](std::string_view line, hg::ReportKind) { last = line; });
    const Bytes image = readBytes(dir.file("fw.bin"));
    const std::size_t top = reference.size();
    // The length is the top rounded down to 1024 plus one block. For srec16 the top is 0x3100,
    // giving 0x3400. A top already on a multiple, such as 0x3000, also gets a whole extra block.
    ASSERT_EQ(image.size(), top - top % 1024 + 1024) << last;
    // The image's prefix must equal the reference. The size assertion above guarantees the image
    // is long enough to compare.
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), image.begin()));
    EXPECT_TRUE(std::all_of(image.begin() + top, image.end(), [](auto b) { return b == 0; }));
  }
}
