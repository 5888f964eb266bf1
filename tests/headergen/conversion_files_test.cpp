// What the conversion leaves on disk whatever happens: each file complete under its name or
// not there (an earlier file of the name as it was), never a user's file replaced unasked,
// never an input or the other output overwritten through a link, and HEX files read whatever
// their line ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/output_fault.h"
#include "headergen/conversion.h"
#include "test_files.h"

namespace hg = vantor::headergen;
namespace fs = std::filesystem;
using vantor::test::Bytes;
using vantor::test::hexRecord;
using vantor::test::readBytes;
using vantor::test::writeBytes;
using vantor::test::writeText;

namespace {

class ConversionFiles : public ::testing::Test {
 protected:
  hg::ConversionStatus run(hg::Option option, const std::string& input, const std::string& address,
                           std::function<bool(const std::string&)> replace = {}) {
    hg::ConversionInputs in;
    in.inputPath = input;
    in.option = option;
    in.convert = hg::convertsHex(option);
    in.addressText = address;
    in.replaceImage = std::move(replace);
    asked.clear();
    if (in.replaceImage) {
      in.replaceImage = [this, inner = in.replaceImage](const std::string& path) {
        asked.push_back(path);
        return inner(path);
      };
    }
    lines.clear();
    return hg::convert(in, [this](std::string_view line, hg::ReportKind) { lines.emplace_back(line); });
  }
  std::string hexFile(const std::string& name, const std::string& lineEnd) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
      text += hexRecord(0, static_cast<std::uint16_t>(0x1000 + 16 * i), vantor::test::patternBytes(16, i)) + lineEnd;
    }
    text += ":00000001FF" + lineEnd;
    writeText(dir.file(name), text);
    return dir.file(name);
  }

  vantor::test::TempDir dir;
  std::vector<std::string> lines;
  std::vector<std::string> asked;
};

// A write that fails at any byte of the job (a full disk): the conversion stops naming the
// file and the reason, no temporary is left, and each name holds either what it held before or
// the complete file this conversion makes (the image file is complete before the download file
// is begun).
TEST_F(ConversionFiles, AWriteFailingAtAnyByteLeavesNoPartialFile) {
  const std::string hex = hexFile("fw.hex", "\r\n");
  const Bytes oldImage = {'o', 'l', 'd', ' ', 'b', 'i', 'n'};
  const Bytes oldOutput = {'o', 'l', 'd', ' ', 'h', 'd', 'r'};
  const auto yes = [](const std::string&) { return true; };
  writeBytes(dir.file("fw.bin"), oldImage);
  writeBytes(dir.file("fw.hdr"), oldOutput);
  std::uint64_t total = 0;
  {
    const vantor::common::ScopedWriteFault counting;
    ASSERT_EQ(run(hg::Option::C, hex, "0x1000", yes), hg::ConversionStatus::Done);
    total = counting.bytesWritten();
  }
  const Bytes newImage = readBytes(dir.file("fw.bin"));
  const Bytes newOutput = readBytes(dir.file("fw.hdr"));
  ASSERT_EQ(total, newImage.size() + newOutput.size());

  for (std::uint64_t n = 0; n < total; n += (n % 1024 < 2 || n % 1024 > 1021) ? 1 : 97) {
    SCOPED_TRACE(n);
    writeBytes(dir.file("fw.bin"), oldImage);
    writeBytes(dir.file("fw.hdr"), oldOutput);
    const vantor::common::ScopedWriteFault fault(n);
    EXPECT_EQ(run(hg::Option::C, hex, "0x1000", yes), hg::ConversionStatus::Stopped);
    EXPECT_TRUE(fault.triggered());
    const std::string failing = n < newImage.size() ? dir.file("fw.bin") : dir.file("fw.hdr");
    EXPECT_EQ(lines.back(), " >> Cannot write output file [" + failing + "] ..Exit.\r\n >> " + failing +
                                ": No space left on device\r\n");
    EXPECT_EQ(readBytes(dir.file("fw.bin")), n < newImage.size() ? oldImage : newImage);
    EXPECT_EQ(readBytes(dir.file("fw.hdr")), oldOutput);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"fw.bin", "fw.hdr", "fw.hex"}));
  }
}

// A toolchain's own flat binary under the image file's name is replaced only when the caller
// agrees (the panel asks, the command needs --force); the same bytes again go ahead unasked;
// another name can be given.
TEST_F(ConversionFiles, AnImageFileWithOtherDataIsReplacedOnlyWhenAgreed) {
  const std::string hex = hexFile("app.hex", "\n");
  const Bytes toolchain(4000, 0xAB);
  writeBytes(dir.file("app.bin"), toolchain);

  EXPECT_EQ(run(hg::Option::C, hex, "0x1000"), hg::ConversionStatus::Stopped);
  EXPECT_EQ(lines.back(), " >> Image file exists with other data, not replaced [" + dir.file("app.bin") + "] ..Exit.\r\n");
  EXPECT_EQ(readBytes(dir.file("app.bin")), toolchain);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"app.bin", "app.hex"}));

  EXPECT_EQ(run(hg::Option::C, hex, "0x1000", [](const std::string&) { return false; }),
            hg::ConversionStatus::Stopped);
  EXPECT_EQ(asked, std::vector<std::string>{dir.file("app.bin")});
  EXPECT_EQ(readBytes(dir.file("app.bin")), toolchain);

  // Elsewhere: the toolchain's file stays, the conversion goes ahead.
  hg::ConversionInputs elsewhere;
  elsewhere.inputPath = hex;
  elsewhere.imagePath = dir.file("app-image.bin");
  lines.clear();
  EXPECT_EQ(hg::convert(elsewhere, [this](std::string_view l, hg::ReportKind) { lines.emplace_back(l); }),
            hg::ConversionStatus::Done);
  EXPECT_NE(lines[5].find("[" + dir.file("app-image.bin") + "][0x1400]"), std::string::npos) << lines[5];
  EXPECT_EQ(readBytes(dir.file("app.bin")), toolchain);

  EXPECT_EQ(run(hg::Option::C, hex, "0x1000", [](const std::string&) { return true; }), hg::ConversionStatus::Done);
  EXPECT_EQ(lines[5], " >> Image file replaced, it held other data [" + dir.file("app.bin") + "]\r\n");
  EXPECT_EQ(readBytes(dir.file("app.bin")).size(), 0x1400u);

  // A re-run on the same input makes the same bytes: nobody is asked.
  EXPECT_EQ(run(hg::Option::C, hex, "0x1000", [](const std::string&) { return false; }), hg::ConversionStatus::Done);
  EXPECT_TRUE(asked.empty());
}

// fw.hdr is a link to fw.bin: writing the download file would destroy the image it is made of.
// A link from the download file's name to the input is refused as well.
TEST_F(ConversionFiles, OutputsReachingEachOtherThroughALinkAreRefused) {
  const std::string hex = hexFile("fw.hex", "\n");
  fs::create_symlink("fw.bin", dir.path() / "fw.hdr");
  EXPECT_EQ(run(hg::Option::C, hex, "0x1000"), hg::ConversionStatus::Stopped);
  EXPECT_EQ(lines.back(), " >> Output files would overwrite each other [" + dir.file("fw.bin") + "][" +
                              dir.file("fw.hdr") + "] ..Exit.\r\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"fw.hdr", "fw.hex"}));
}

// Inputs that are no regular files are refused by name at once; nothing waits on a FIFO.
TEST_F(ConversionFiles, AFifoAsInputIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(dir.file("fw.hex").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(dir.file("db.raw").c_str(), 0644), 0);
  EXPECT_EQ(run(hg::Option::C, dir.file("fw.hex"), "0x1000"), hg::ConversionStatus::Stopped);
  EXPECT_EQ(lines.back(), " >> Cannot open input(1) file.\r\n >> " + dir.file("fw.hex") +
                              ": it is a named pipe (FIFO), not a regular file\r\n");
  EXPECT_EQ(run(hg::Option::S, dir.file("db.raw"), "0x0"), hg::ConversionStatus::Fatal);
  EXPECT_EQ(lines.back(), "Error opening input file.\n >> " + dir.file("db.raw") +
                              ": it is a named pipe (FIFO), not a regular file\r\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"db.raw", "fw.hex"}));
}

// Line feeds, carriage return and line feed pairs, and carriage returns alone all end a line:
// every record is read in each case (a CR-only file was taken for one line before).
TEST_F(ConversionFiles, HexLinesEndAtLfCrLfOrALoneCr) {
  Bytes expected;
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(end[0] == '\r' && end[1] == '\0' ? "CR" : end);
    const std::string hex = hexFile("fw.hex", end);
    ASSERT_EQ(run(hg::Option::I, hex, "0x0", [](const std::string&) { return true; }), hg::ConversionStatus::Done);
    const Bytes image = readBytes(dir.file("fw.bin"));
    ASSERT_EQ(image.size(), 0x1400u);
    for (int i = 0; i < 8; ++i) {
      const Bytes record = vantor::test::patternBytes(16, i);
      EXPECT_TRUE(std::equal(record.begin(), record.end(), image.begin() + 0x1000 + 16 * i)) << "record " << i;
    }
    if (expected.empty()) expected = readBytes(dir.file("fw.hdr"));
    EXPECT_EQ(readBytes(dir.file("fw.hdr")), expected);
  }
  // A bad record is named by its line, counted the same way whatever the line ends.
  writeText(dir.file("bad.hex"), hexRecord(0, 0, {1}) + "\r" + hexRecord(0, 1, {2}) + "\r\n:10000000AABB\r");
  EXPECT_EQ(run(hg::Option::I, dir.file("bad.hex"), "0x0"), hg::ConversionStatus::Stopped);
  EXPECT_EQ(lines.back(), " >> Hex Record Error! Line 3 ends before its data.\r\n");
}

}  // namespace
