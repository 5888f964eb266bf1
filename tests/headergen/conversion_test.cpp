/*
 * Runs hg::convert end to end in a temporary folder and checks both what it reports and what it
 * writes. The fixture's run builds ConversionInputs from an option, an input path, an address
 * text, a port and a flash selection. It records every reported line with its kind and returns the
 * status, and each call forgets the previous run's lines. Tests compare the reported lines, the
 * 1024-byte header and payload of the download file, the image file made from HEX input, and which
 * files remain when a run stops.
 */
#include "headergen/conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "headergen/address_text.h"
#include "test_files.h"

namespace hg = vantor::headergen;
using vantor::format::DownloadPort;
using vantor::test::Bytes;
using vantor::test::fileExists;
using vantor::test::hexRecord;
using vantor::test::le32;
using vantor::test::readBytes;
using vantor::test::writeBytes;
using vantor::test::writeText;

namespace {

class Conversion : public ::testing::Test {
 protected:
  // Port defaults to USB and flash to the serial selection, so tests that give neither expect port
  // byte 1. The lambda appends to lines and kinds together, keeping the two index-aligned for
  // expectFailureLast.
  hg::ConversionStatus run(hg::Option option, const std::string& input, const std::string& address,
                           DownloadPort port = DownloadPort::Usb,
                           hg::FlashSelection flash = hg::FlashSelection::Serial) {
    hg::ConversionInputs in;
    in.inputPath = input;
    in.option = option;
    // in.convert is set from the option, so in these tests the two never disagree.
    in.convert = hg::convertsHex(option);
    in.addressText = address;
    in.port = port;
    in.flash = flash;
    // Clearing here makes lines and kinds describe this run alone, so checks such as lines[5] or
    // lines.size() count from its first line.
    lines.clear();
    kinds.clear();
    return hg::convert(in, [this](std::string_view line, hg::ReportKind kind) {
      lines.emplace_back(line);
      kinds.push_back(kind);
    });
  }

  // The lines every conversion with an input reports first.
  static std::vector<std::string> parameterLines(const char* option, const std::string& input,
                                                 const std::string& output, const char* address) {
    // A run with an input always reports these five lines first, so a run refused right after them
    // has six lines, which several tests expect.
    return {" >> Checking Parameters :\r\n",
            std::string(" >> Convert flag\t\t\t[") + option + "]\r\n",
            " >> Input Intel Hex/Bin File\t\t[" + input + "]\r\n",
            " >> Output Bin File with Header\t[" + output + "]\r\n",
            std::string(" >> Target/Offset Address\t\t[") + address + "]\r\n"};
  }

  // A HEX file with a comment, 16 bytes at 0x0000 and data from 0x1000 to 0x12FF, in records
  // of 32 bytes; `image` receives the flat image it describes.
  std::string hexTo12FF(Bytes& image) {
    // 0x1300 bytes reach the end of the last record at 0x1000 + 0x300; the gap from 0x10 to 0xFFF
    // stays zero and is expected zero in the image file.
    image.assign(0x1300, 0);
    const Bytes low = vantor::test::patternBytes(16, 1);
    const Bytes high = vantor::test::patternBytes(0x300, 2);
    std::copy(low.begin(), low.end(), image.begin());
    std::copy(high.begin(), high.end(), image.begin() + 0x1000);
    // The leading ';' line is not a record; the image only matches if the converter passes over
    // it.
    std::string text = "; firmware 1.2\r\n" + hexRecord(0, 0, low) + "\r\n";
    // 0x300 / 32 gives 24 records, at 0x1000, 0x1020, up to 0x12E0.
    for (std::size_t at = 0; at < high.size(); at += 32) {
      text += hexRecord(0, static_cast<std::uint16_t>(0x1000 + at),
                        Bytes(high.begin() + at, high.begin() + at + 32)) + "\r\n";
    }
    text += ":00000001FF\r\n";
    const std::string path = dir.file("fw.hex");
    writeText(path, text);
    return path;
  }

  static void expectHeader(const Bytes& file, int port, int kind, std::uint32_t start,
                           std::uint32_t size, std::uint32_t blocks) {
    // The download file is a 1024-byte header followed by exactly size payload bytes. The header
    // starts with '$', then the port byte (1 for USB, 0 for UART), the flash kind byte, and 32-bit
    // start, size and block count fields at offsets 3, 7 and 11.
    ASSERT_GE(file.size(), 1024u);
    EXPECT_EQ(file[0], '$');
    EXPECT_EQ(file[1], port);
    EXPECT_EQ(file[2], kind);
    EXPECT_EQ(le32(file, 3), start);
    EXPECT_EQ(le32(file, 7), size);
    EXPECT_EQ(le32(file, 11), blocks);
    EXPECT_EQ(file.size(), 1024u + size);
  }

  // A stopped run reports only progress lines up to a single failure line, which comes last.
  void expectFailureLast() {
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.back(), hg::ReportKind::Failure);
    for (std::size_t i = 0; i + 1 < kinds.size(); ++i) EXPECT_EQ(kinds[i], hg::ReportKind::Progress);
  }

  vantor::test::TempDir dir;
  std::vector<std::string> lines;
  std::vector<hg::ReportKind> kinds;
};

}  // namespace

TEST_F(Conversion, HexWithOffsetAndWithoutOffsetOnTheSameFile) {
  Bytes image;
  const std::string input = hexTo12FF(image);
  image.resize(0x1400, 0);  // the image file: top 0x1300 rounded up
  const std::string imagePath = dir.file("fw.bin");
  const std::string outputPath = dir.file("fw.hdr");

  ASSERT_EQ(run(hg::Option::C, input, "0x1000"), hg::ConversionStatus::Done);
  auto expected = parameterLines("-C", input, outputPath, "0x1000");
  expected.push_back(" >> Temp Bin Hex File\t\t[" + imagePath + "][0x1400]\r\n");
  expected.push_back(" >> All Process is Done !!!!\r\n");
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(readBytes(imagePath), image);  // the image file stays
  Bytes file = readBytes(outputPath);
  // With -C at 0x1000 the payload is the image from 0x1000 on: 0x1400 - 0x1000 = 0x400 bytes, and
  // 0x400 / 64 gives 16 blocks.
  expectHeader(file, 1, 1, 0x1000, 0x400, 16);
  EXPECT_TRUE(std::equal(image.begin() + 0x1000, image.end(), file.begin() + 1024));

  ASSERT_EQ(run(hg::Option::I, input, "0x0"), hg::ConversionStatus::Done);
  file = readBytes(outputPath);
  // -I sends the whole 0x1400-byte image from start 0, and 0x1400 / 64 gives 0x50 blocks.
  expectHeader(file, 1, 1, 0, 0x1400, 0x50);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + 1024));

  ASSERT_EQ(run(hg::Option::C, input, "0x1200", DownloadPort::Uart), hg::ConversionStatus::Done);
  file = readBytes(outputPath);
  expectHeader(file, 0, 1, 0x1200, 0x400, 1);  // 0x200 bytes, zero-filled to one UART block
  EXPECT_TRUE(std::equal(image.begin() + 0x1200, image.end(), file.begin() + 1024));
  // The zeros past the 0x200 data bytes are what make the payload a full 0x400.
  EXPECT_TRUE(std::all_of(file.begin() + 1024 + 0x200, file.end(), [](auto b) { return b == 0; }));
}

TEST_F(Conversion, BinaryOptionsWriteTheWholeFileAtAnyAddress) {
  const Bytes data = vantor::test::patternBytes(100, 3);
  const std::string input = dir.file("data.img");
  writeBytes(input, data);
  // Kind and padding depend on option, port and flash together. -N gives kind 1 even with the NAND
  // selection, and 100 bytes pad to 128 in 64-byte USB blocks but to one 1024-byte block over
  // UART. Odd addresses such as 0x123 and 0x1001 are written unchanged.
  struct Case {
    hg::Option option;
    const char* address;
    DownloadPort port;
    hg::FlashSelection flash;
    int kind;
    std::uint32_t start, size, blocks;
  } cases[] = {
      {hg::Option::N, "0x123", DownloadPort::Usb, hg::FlashSelection::Nand, 1, 0x123, 128, 2},
      {hg::Option::S, "0x1001", DownloadPort::Uart, hg::FlashSelection::Nand, 3, 0x1001, 1024, 1},
      {hg::Option::S, "0x20000", DownloadPort::Usb, hg::FlashSelection::Serial, 2, 0x20000, 128, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ASSERT_EQ(run(c.option, input, c.address, c.port, c.flash), hg::ConversionStatus::Done);
    EXPECT_EQ(lines.back(), " >> All Process is Done !!!!\r\n");
    const Bytes file = readBytes(dir.file("data.hdr"));
    expectHeader(file, c.port == DownloadPort::Usb ? 1 : 0, c.kind, c.start, c.size, c.blocks);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 1024));
  }
  EXPECT_FALSE(fileExists(dir.file("data.bin")));  // no image without conversion
}

TEST_F(Conversion, OffsetAndSizeChecksOfTheCodeArea) {
  const std::string input = dir.file("code.raw");
  const std::string output = dir.file("code.hdr");
  // With -M the address is an offset into the input, and the payload runs from there to the file's
  // end. 0x10001 bytes at 0x1000 leave 0xF001, ending at 0x10001, past the 0x10000 limit; 0x10000
  // ends right at it and passes. A file shorter than its offset is refused, an offset equal to the
  // file size gives an empty payload, and 0x1100 is refused as a target address while 0x1000 and
  // 0x1200 pass.
  struct Case {
    std::size_t fileSize;
    const char* address;
    const char* failure;  // null: passes
  } cases[] = {
      {0x10001, "0x1000", "Max_Address_Chips Error ..Exit.\n"},  // L 0xF001, L + A 0x10001
      {0x10000, "0x1000", nullptr},
      {0x800, "0x1000", " >> Input file size check error ..Exit.\r\n"},
      {0x1000, "0x1000", nullptr},  // an empty payload
      {0x2000, "0x1100", " >> Download_Target_Address Check Error ..Exit.\r\n"},
      {0x2000, "0x1200", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + std::to_string(c.fileSize));
    const Bytes data = vantor::test::patternBytes(c.fileSize, 4);
    writeBytes(input, data);
    // The previous case's download file is kept so that a refused case can be shown to leave it
    // untouched.
    const bool hadOutput = fileExists(output);
    const Bytes before = hadOutput ? readBytes(output) : Bytes{};
    const auto status = run(hg::Option::M, input, c.address);
    if (c.failure == nullptr) {
      ASSERT_EQ(status, hg::ConversionStatus::Done);
      const std::uint32_t a = hg::addressValue(c.address);
      const Bytes file = readBytes(output);
      // The payload sizes here, 0xF000, 0 and 0xE00, are multiples of 64, so nothing is padded and
      // blocks are size / 64; for example, 0xE00 / 64 = 56.
      expectHeader(file, 1, 1, a, static_cast<std::uint32_t>(c.fileSize - a),
                   static_cast<std::uint32_t>(c.fileSize - a) / 64);
      EXPECT_TRUE(std::equal(data.begin() + a, data.end(), file.begin() + 1024));
    } else {
      EXPECT_EQ(status, hg::ConversionStatus::Stopped);
      // The five parameter lines plus the failure: nothing is reported after the refusing check.
      EXPECT_EQ(lines.size(), 6u);
      EXPECT_EQ(lines.back(), c.failure);
      expectFailureLast();
      // No empty download file: the one of the run before stays as it was, or there is none.
      EXPECT_EQ(fileExists(output), hadOutput);
      if (hadOutput) {
        EXPECT_EQ(readBytes(output), before);
      }
      // A refused case also leaves no temporary file in the folder.
      EXPECT_EQ(vantor::test::temporariesIn(dir.path()), std::vector<std::string>{});
    }
  }
  // -I takes the whole image whatever the address; the end of the payload does not wrap round.
  Bytes image;
  // In 32 bits, 0xFFFFFE00 + 0x1400 wraps to 0x1200, which would be under the limit; the check
  // still refuses it.
  EXPECT_EQ(run(hg::Option::I, hexTo12FF(image), "0xFFFFFE00"), hg::ConversionStatus::Stopped);
  EXPECT_EQ(lines.back(), "Max_Address_Chips Error ..Exit.\n");
}

TEST_F(Conversion, EarlyStopsCreateNothing) {
  // An empty input path stops before the parameter lines, so the failure is the only line.
  EXPECT_EQ(run(hg::Option::C, "", "0x1000"), hg::ConversionStatus::Stopped);
  EXPECT_EQ(lines, std::vector<std::string>{" >> Cannot open file!\r\n"});
  expectFailureLast();

  Bytes image;
  const std::string input = hexTo12FF(image);
  // An upper-case prefix is refused after the parameter lines, which echo the text as typed, and
  // before any file is made.
  EXPECT_EQ(run(hg::Option::C, input, "0X1000"), hg::ConversionStatus::Stopped);
  auto expected = parameterLines("-C", input, dir.file("fw.hdr"), "0X1000");
  expected.push_back(" >> Enter the Hexdecimal String As Parameter....\r\n >> the address \"0X1000\" does not begin with \"0x\"\r\n");
  EXPECT_EQ(lines, expected);
  expectFailureLast();
  EXPECT_FALSE(fileExists(dir.file("fw.bin")));
  EXPECT_FALSE(fileExists(dir.file("fw.hdr")));

  // A typo never aims the download elsewhere: no digit (0x0), a ninth digit (0x0 from
  // "0x100000000") and a letter among the digits (0x10 from "0x10O0") are each refused.
  const struct {
    const char* text;
    const char* problem;
  } typos[] = {{"0xZZ", "has no hexadecimal digit after \"0x\""},
               {"0x100000000", "has more than eight hexadecimal digits"},
               {"0x10O0", "has \"O0\" after its hexadecimal digits"}};
  for (const auto& typo : typos) {
    SCOPED_TRACE(typo.text);
    EXPECT_EQ(run(hg::Option::C, input, typo.text), hg::ConversionStatus::Stopped);
    // Only a missing prefix adds the "Enter the Hexdecimal String" line; a bad digit run is
    // reported on a single line.
    expected = parameterLines("-C", input, dir.file("fw.hdr"), typo.text);
    expected.push_back(std::string(" >> the address \"") + typo.text + "\" " + typo.problem + "\r\n");
    EXPECT_EQ(lines, expected);
    expectFailureLast();
    EXPECT_FALSE(fileExists(dir.file("fw.bin")));
    EXPECT_FALSE(fileExists(dir.file("fw.hdr")));
  }

  // A missing input is refused after the five parameter lines, and the system's reason comes on a
  // second line of the same report, so the count stays six.
  EXPECT_EQ(run(hg::Option::C, dir.file("missing.hex"), "0x1000"), hg::ConversionStatus::Stopped);
  EXPECT_EQ(lines.back(), " >> Cannot open input(1) file.\r\n >> " + dir.file("missing.hex") +
                              ": No such file or directory\r\n");
  EXPECT_EQ(lines.size(), 6u);
  EXPECT_FALSE(fileExists(dir.file("missing.bin")));
}

TEST_F(Conversion, RefusedRecordsLeaveNoImageAndNoDownloadFile) {
  // Every case is refused while records are read, leaving only bad.hex. In the second case,
  // segment 0x1FFF means 0x1FFF0, so offset 0x000F is 0x1FFFF and the second byte would land at
  // 0x20000. The third case declares 0x10 data bytes but holds only two.
  struct Case {
    std::string hex;
    const char* failure;
  } cases[] = {
      // Segment 0x2000 and address 0x0001: 0x20001.
      {hexRecord(0, 0, {1}) + "\n" + hexRecord(2, 0, {0x20, 0x00}) + "\n" + hexRecord(0, 1, {2}),
       " >> Address Check Error!\r\n"},
      // Data starting at 0x1FFFF and running past the image.
      {hexRecord(2, 0, {0x1F, 0xFF}) + "\n" + hexRecord(0, 0x000F, {1, 2}),
       " >> Address Check Error!\r\n"},
      {hexRecord(0, 0, {1}) + "\n:10000000AABB\n",
       " >> Hex Record Error! Line 2 ends before its data.\r\n"},
      {":02000000AA*B00\n",
       " >> Hex Record Error! Line 1 holds a character that is not a hex digit.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    writeText(dir.file("bad.hex"), c.hex);
    EXPECT_EQ(run(hg::Option::I, dir.file("bad.hex"), "0x0"), hg::ConversionStatus::Stopped);
    // Records are refused by line number, counting from 1 over every line of the file.
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.back(), c.failure);
    expectFailureLast();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"bad.hex"});
  }
}

TEST_F(Conversion, DataEndingAtTheImageEndGivesZerosPastIt) {
  const Bytes tail = vantor::test::patternBytes(16, 5);
  // The 16 tail bytes land at 0x1FFF0 and end exactly at 0x20000, yet the image file is 0x20400
  // bytes, with zeros past 0x20000.
  writeText(dir.file("top.hex"),
            hexRecord(4, 0, {0x00, 0x03}) + "\n" + hexRecord(0, 0x7FF0, tail) + "\n");
  // 0x20400 bytes do not fit the code area; the image file is written first.
  EXPECT_EQ(run(hg::Option::I, dir.file("top.hex"), "0x0"), hg::ConversionStatus::Stopped);
  EXPECT_EQ(lines.back(), "Max_Address_Chips Error ..Exit.\n");
  // lines[5] is the first line after the parameter lines: the image file is written before the
  // size check fails, and it stays.
  EXPECT_EQ(lines[5], " >> Temp Bin Hex File\t\t[" + dir.file("top.bin") + "][0x20400]\r\n");
  const Bytes image = readBytes(dir.file("top.bin"));
  ASSERT_EQ(image.size(), 0x20400u);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), image.begin() + 0x1FFF0));
  EXPECT_TRUE(std::all_of(image.begin() + 0x20000, image.end(), [](auto b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(image.begin(), image.begin() + 0x1FFF0, [](auto b) { return b == 0; }));
}

TEST_F(Conversion, FilesThatCannotBeOpenedOrCreated) {
  // The image file cannot be created: its name is taken by a folder.
  Bytes image;
  const std::string hex = hexTo12FF(image);
  ASSERT_EQ(::mkdir(dir.file("fw.bin").c_str(), 0755), 0);
  // A folder under the image file's name stops a HEX option with Stopped, and the download file is
  // never begun.
  EXPECT_EQ(run(hg::Option::C, hex, "0x1000"), hg::ConversionStatus::Stopped);
  EXPECT_EQ(lines.back(), " >> Cannot open output file.\r\n >> " + dir.file("fw.bin") + ": it is a folder\r\n");
  EXPECT_FALSE(fileExists(dir.file("fw.hdr")));

  // The source of a binary option cannot be opened: the end of the conversion, not the program.
  // The second line names the file and the reason.
  EXPECT_EQ(run(hg::Option::N, dir.file("none.raw"), "0x0"), hg::ConversionStatus::Fatal);
  EXPECT_EQ(lines.back(), "Error opening input file.\n >> " + dir.file("none.raw") +
                              ": No such file or directory\r\n");
  expectFailureLast();
  ASSERT_EQ(::mkdir(dir.file("sub.raw").c_str(), 0755), 0);
  EXPECT_EQ(run(hg::Option::N, dir.file("sub.raw"), "0x0"), hg::ConversionStatus::Fatal);
  EXPECT_EQ(lines.back(), "Error opening input file.\n >> " + dir.file("sub.raw") + ": it is a folder\r\n");

  // The download file cannot be created.
  writeBytes(dir.file("out.raw"), Bytes(10, 1));
  ASSERT_EQ(::mkdir(dir.file("out.hdr").c_str(), 0755), 0);
  // For the binary options, failing to open the input or to create the download file ends with
  // Fatal, and these messages end their first line with a bare \n.
  EXPECT_EQ(run(hg::Option::S, dir.file("out.raw"), "0x0"), hg::ConversionStatus::Fatal);
  EXPECT_EQ(lines.back(), "Error opening output file.\n >> " + dir.file("out.hdr") + ": it is a folder\r\n");
  expectFailureLast();
  // A failed creation leaves no temporary file behind.
  EXPECT_EQ(vantor::test::temporariesIn(dir.path()), std::vector<std::string>{});
}

TEST_F(Conversion, NeverOverwritesItsInput) {
  const Bytes data = vantor::test::patternBytes(0x400, 6);
  // Each input is named so that a derived path equals it: the image path fw.bin for -C and the
  // download path fw.hdr for the others. The refusal comes before any write, so the input keeps
  // its bytes.
  struct Case {
    hg::Option option;
    const char* input;
    const char* overwritten;
  } cases[] = {
      {hg::Option::C, "fw.bin", "fw.bin"},  // the image path is the input
      {hg::Option::I, "fw.hdr", "fw.hdr"},  // the output path is the input
      {hg::Option::N, "fw.hdr", "fw.hdr"},
      {hg::Option::M, "fw.hdr", "fw.hdr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string input = dir.file(c.input);
    writeBytes(input, data);
    EXPECT_EQ(run(c.option, input, "0x0"), hg::ConversionStatus::Stopped);
    EXPECT_EQ(lines.back(),
              " >> Input file would be overwritten [" + dir.file(c.overwritten) + "] ..Exit.\r\n");
    expectFailureLast();
    EXPECT_EQ(readBytes(input), data);
    ::unlink(input.c_str());
  }
  // No image was made, even by -C, which refused before writing one.
  EXPECT_FALSE(fileExists(dir.file("fw.bin")));

  // The download file's name already links to the input.
  const std::string input = dir.file("linked.raw");
  writeBytes(input, data);
  // Here the download name is a link to the input rather than the same text; the run still stops
  // and the input is untouched.
  ASSERT_EQ(::symlink(input.c_str(), dir.file("linked.hdr").c_str()), 0);
  EXPECT_EQ(run(hg::Option::N, input, "0x0"), hg::ConversionStatus::Stopped);
  EXPECT_EQ(readBytes(input), data);
}
