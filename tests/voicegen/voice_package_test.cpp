// The voice data package and its table source file, byte for byte, written from encoded files.
#include <gtest/gtest.h>

#include <filesystem>

#include "format/download_header.h"
#include "voicegen/voice_package.h"
#include "voicegen/voice_package_writer.h"
#include "voice_test_support.h"

namespace vantor::voicegen {
namespace {

using namespace test;

struct Input {
  const char* name;  // WAV file name in the folder
  std::uint32_t fs;
  int nbit;
  std::size_t streamLength;
};

class VoicePackageTest : public ::testing::Test {
 protected:
  // Writes one encoded file per input beside its (never opened) WAV path and the package.
  bool write(const std::vector<Input>& inputs, std::uint32_t start, bool nand, bool uart,
             bool save) {
    // Reset on each call, since Waves is appended to below; a second write in one test would
    // otherwise also pack the first call's rows.
    settings_ = VoiceJobSettings{};
    settings_.FlashNand = nand;
    settings_.PortUart = uart;
    settings_.SaveFreqNbit = save;
    settings_.TempFileClean = false;
    streams_.clear();
    std::vector<std::string> encoded;
    // Seeds run 51, 101, 151, ..., so each stream's bytes differ and a stream packed in the wrong
    // place shows up as a mismatch.
    int seed = 1;
    for (const Input& in : inputs) {
      const std::string wav = dir_ / (std::string("snd/") + in.name);
      settings_.Waves.push_back({wav, in.fs, in.nbit});
      // The encoded file sits beside its WAV path with the extension swapped, e.g. snd/hello.wav
      // gives snd/hello.enc; the WAV itself is never created.
      encoded.push_back(std::filesystem::path(wav).replace_extension("enc").string());
      streams_.push_back(pattern(in.streamLength, seed += 50));
      writeBytes(encoded.back(), streams_.back());
    }
    // The writer's result is passed straight back; any message it shows lands in boxes_.
    return writeVoicePackage(settings_, start, encoded, boxes_);
  }
  // Both outputs are read from snd, the last WAV's folder, under the default output name.
  Bytes package() const { return readBytes(dir_ / "snd/TAVO_DATA.HDR"); }
  std::string tableText() const { return readText(dir_ / "snd/TAVO_DATA.h"); }

  TempDir dir_;
  VoiceJobSettings settings_;
  std::vector<Bytes> streams_;
  RecordingPanel boxes_;
};

// The 15-byte header record followed by zeros up to 1024 bytes, the area every package starts
// with.
Bytes headerArea(std::initializer_list<std::uint8_t> record) {
  Bytes area(record);
  area.resize(1024, 0);
  return area;
}

// The table text shared by the two-file examples, with LF endings; the tests compare it through
// crlf(). Enumeration names are the WAV names upper-cased.
const char* const kTableTop =
    "enum {\n"
    "\tHELLO,\n"
    "\tBYE\n"
    "};\n"
    "\n"
    "const struct _FileInfo {\n"
    "\tchar         *FileName;\n"
    "\tunsigned int  Fs;\n"
    "\tunsigned char Nbit;\n"
    "} FileInfo[] = {\n"
    "\t/*  0*/ { \"HELLO.wav\", 8000, 4 },\n"
    "\t/*  1*/ { \"BYE.wav\", 16000, 3 }\n"
    "};\n"
    "\n"
    "const unsigned char FilePos[] = {\n"
    "\t      //addrh addrm addrl sizeh sizem sizel\n";

TEST_F(VoicePackageTest, SerialUsbExample) {
  ASSERT_TRUE(write({{"hello.wav", 8000, 4, 300}, {"bye.wav", 16000, 3, 513}}, 0x1000,
                    false, false, false));
  EXPECT_TRUE(boxes_.messages().empty());

  // 0x40, 0x03 read low byte first give 0x340 = 832, the bytes after the header area, and 0x0D =
  // 13 is 832 / 64.
  Bytes expected = headerArea({0x24, 0x01, 0x02, 0x00, 0x10, 0x00, 0x00, 0x40, 0x03, 0x00, 0x00,
                               0x0D, 0x00, 0x00, 0x00});
  // Count 2, then per file a 3-byte address and a 3-byte size minus one, then a closing 0: 0x1000
  // + 14 = 0x100E, 300 - 1 = 0x12B, 0x100E + 300 = 0x113A, 513 - 1 = 0x200.
  append(expected, {0x02, 0x00, 0x10, 0x0E, 0x00, 0x01, 0x2B, 0x00, 0x11, 0x3A, 0x00, 0x02, 0x00, 0x00});
  append(expected, streams_[0]);
  append(expected, streams_[1]);
  // 1024 + 14 + 300 + 513 = 1851; five zeros reach 1856, a multiple of 64.
  append(expected, Bytes(5, 0));
  ASSERT_EQ(expected.size(), 1856u);
  EXPECT_EQ(package(), expected);

  EXPECT_EQ(tableText(), crlf(std::string(kTableTop) +
                          "\t/*  0*/ 0x00, 0x10, 0x0e, 0x00, 0x01, 0x2b,\n"
                          "\t/*  1*/ 0x00, 0x11, 0x3a, 0x00, 0x02, 0x00\n"
                          "};\n"));
  // Nothing of the table text ends a line without its carriage return.
  EXPECT_EQ(tableText().find("\n\n"), std::string::npos);
}

TEST_F(VoicePackageTest, NandUartSaveExample) {
  ASSERT_TRUE(write({{"hello.wav", 8000, 4, 300}, {"bye.wav", 16000, 3, 513}}, 0x20000,
                    true, true, true));

  Bytes expected = headerArea({0x24, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
                               0x02, 0x00, 0x00, 0x00});
  // With SaveFreqNbit each entry adds the rate low byte first (0x1F40 = 8000) and the bit count.
  // Under NAND the addresses are sectors: 0x20000 >> 9 = 256, the table fills sector 256, so hello
  // gets 258 and bye 259. The sizes are sector counts minus one: 300 bytes give 0, 513 give 1.
  Bytes table = {0x02, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x40, 0x1F, 0x04,
                 0x00, 0x01, 0x03, 0x00, 0x00, 0x01, 0x80, 0x3E, 0x03};
  table.resize(512, 0);
  append(expected, table);
  append(expected, streams_[0]);
  append(expected, Bytes(512 - 300, 0));
  append(expected, streams_[1]);
  append(expected, Bytes(1024 - 513, 0));
  // 1024 header + 512 table + 512 for 300 bytes + 1024 for 513 bytes; UART counts blocks of 1024,
  // so 2048 bytes after the header give 0x02.
  ASSERT_EQ(expected.size(), 3u * 1024);
  EXPECT_EQ(package(), expected);

  // The FilePos rows differ from the package table: 257 and 258 rather than 258 and 259, and sizes
  // of 1 and 2 sectors.
  EXPECT_EQ(tableText(), crlf(std::string(kTableTop) +
                          "\t/*  0*/ 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,\n"
                          "\t/*  1*/ 0x00, 0x01, 0x02, 0x00, 0x00, 0x02\n"
                          "};\n"));
}

TEST_F(VoicePackageTest, EmptyStreamsKeepTheirNamesAndRatesButGetNoEntry) {
  ASSERT_TRUE(write({{"a.wav", 8000, 4, 10}, {"b.wav", 11025, 3, 0},
                     {"c.wav", 16000, 4, 0}},
                    0x100, false, false, true));
  const Bytes p = package();
  // T = 1 + 3 × 9 + 1 = 29. Only a gets an address, 0x100 + 29 = 0x11D, and a size, 9. b and c add
  // just their rate and bits; zeros pad to 29.
  ASSERT_EQ(p.size(), 1024u + 64u);  // 1024 + T 29 + 10, filled to 64
  const Bytes table(p.begin() + 1024, p.begin() + 1024 + 29);
  Bytes expectedTable = {0x03, 0x00, 0x01, 0x1D, 0x00, 0x00, 0x09, 0x40, 0x1F, 0x04,
                         0x11, 0x2B, 0x03, 0x80, 0x3E, 0x04};
  expectedTable.resize(29, 0);
  EXPECT_EQ(table, expectedTable);
  // a's stream starts at 1053 = 1024 + 29.
  EXPECT_EQ(Bytes(p.begin() + 1053, p.begin() + 1063), streams_[0]);

  const std::string text = tableText();
  EXPECT_NE(text.find(crlf("\tA,\n\tB,\n\tC\n};\n")), std::string::npos);
  EXPECT_NE(text.find(crlf("\t/*  1*/ { \"B.wav\", 11025, 3 },\n")), std::string::npos);
  EXPECT_NE(text.find(crlf("\t/*  2*/ { \"C.wav\", 16000, 4 }\n")), std::string::npos);
  // The last file has no line, so the only line keeps its comma.
  EXPECT_NE(text.find(crlf("sizel\n\t/*  0*/ 0x00, 0x01, 0x1d, 0x00, 0x00, 0x09,\n};\n")),
            std::string::npos);
}

TEST_F(VoicePackageTest, NandSectorsFillsAndUnalignedStart) {
  // A stream of exactly 512 bytes takes one sector and gets no fill; USB with NAND: no tail.
  ASSERT_TRUE(write({{"a.wav", 8000, 4, 512}, {"b.wav", 8000, 4, 1}}, 0x20000, true,
                    false, false));
  Bytes p = package();
  ASSERT_EQ(p.size(), 1024u + 512 + 512 + 512);
  EXPECT_EQ(Bytes(p.begin() + 1536, p.begin() + 2048), streams_[0]);
  EXPECT_EQ(p[2048], streams_[1][0]);
  auto parsed = format::parseHeader(p.data(), p.size());
  // 1536 = three 512-byte sectors after the header; with USB, blocks are 64 bytes, so 1536 / 64 =
  // 24.
  EXPECT_EQ(parsed.header.size, 1536);
  EXPECT_EQ(parsed.header.blockCount, 24);
  EXPECT_EQ(parsed.header.startAddress, 0x100u);
  // Table: sector 257 + 1, size 0; then 258 + 1, size 0.
  EXPECT_EQ(Bytes(p.begin() + 1024, p.begin() + 1038),
            (Bytes{2, 0x00, 0x01, 0x02, 0, 0, 0, 0x00, 0x01, 0x03, 0, 0, 0, 0}));

  // A start that is no multiple of 512: the size is short of the file by the remainder.
  ASSERT_TRUE(write({{"a.wav", 8000, 4, 700}}, 0x20000 + 100, true, false, false));
  p = package();
  parsed = format::parseHeader(p.data(), p.size());
  EXPECT_EQ(p.size(), 1024u + 512 + 1024);
  // 2560 - 1024 - 100 = 1436.
  EXPECT_EQ(parsed.header.size, static_cast<std::int32_t>(p.size() - 1024 - 100));
}

TEST_F(VoicePackageTest, TailFillFollowsThePort) {
  // A UART package with a 100-byte stream is filled to 2048: 1024 bytes after the header make one
  // 1024-byte block, and port 0 marks UART.
  ASSERT_TRUE(write({{"a.wav", 8000, 4, 100}}, 0, false, true, false));
  EXPECT_EQ(package().size(), 2048u);
  // Only the 15-byte header record is handed to the parser.
  auto h = format::parseHeader(package().data(), 15).header;
  EXPECT_EQ(h.size, 1024);
  EXPECT_EQ(h.blockCount, 1);
  EXPECT_EQ(h.port, 0);
}

TEST(VoicePositionTable, CountByteIsCutToEightBits) {
  // The count byte keeps the low eight bits: 256 gives 0 and 300 gives 44. The table itself still
  // holds 6 × files + 2 bytes.
  for (const auto& [files, countByte] : {std::pair<int, int>{256, 0}, {300, 44}, {1, 1}}) {
    VoicePositionTable table(static_cast<std::size_t>(files), VoicePackageOptions{});
    for (int i = 0; i < files; ++i) table.add(1, 8000, 4);
    EXPECT_EQ(table.bytes()[0], countByte);
    EXPECT_EQ(table.bytes().size(), static_cast<std::size_t>(6 * files + 2));
    EXPECT_EQ(table.bytes().back(), 0);
  }
}

// Under NAND the position table is raised to a multiple of 512; one that already is one (85
// files: 6 x 85 + 2 = 512) takes its one sector and no more.
TEST(VoicePositionTable, ANandTableThatFillsWholeSectorsGetsNoExtraSector) {
  const VoicePackageOptions nand{0x20000, true, false, false};
  // 86 files give 6 × 86 + 2 = 518, raised to 1024; 84 files give 506, raised to 512.
  for (const auto& [files, length] : {std::pair<std::size_t, std::uint32_t>{85, 512}, {86, 1024}, {84, 512}}) {
    SCOPED_TRACE(files);
    EXPECT_EQ(positionTableLength(files, nand), length);
    VoicePositionTable table(files, nand);
    table.add(100, 8000, 4);
    // The first stream starts in the sector right after the table: (start + T) >> 9, sector + 1.
    const std::uint32_t sector = (0x20000u + length) >> 9;
    const std::uint32_t entry = std::uint32_t(table.bytes()[1]) << 16 | std::uint32_t(table.bytes()[2]) << 8 | table.bytes()[3];
    EXPECT_EQ(entry, sector + 1);
  }
}

// The table name is the package path cut at its last dot with "h" added. The cut is made on the
// whole path, so an output with no dot in a "voice.d" folder gives /snd/voice.h.
TEST(VoiceOutputPaths, TableNameIsCutAtTheLastDot) {
  const struct {
    const char* lastEncoded;
    const char* output;
    const char* package;
    const char* table;
  } cases[] = {
      {"/snd/b/bye.enc", "TAVO_DATA.HDR", "/snd/b/TAVO_DATA.HDR", "/snd/b/TAVO_DATA.h"},
      {"/snd/b/bye.enc", "pkg.v1.bin", "/snd/b/pkg.v1.bin", "/snd/b/pkg.v1.h"},
      {"/snd/voice.d/bye.enc", "TAVO", "/snd/voice.d/TAVO", "/snd/voice.h"},
      {"bye.enc", "TAVO", "TAVO", "h"},
      {"C:\\snd\\bye.enc", "T.HDR", "C:\\snd\\T.HDR", "C:\\snd\\T.h"},
  };
  for (const auto& c : cases) {
    const VoiceOutputPaths p = voiceOutputPaths(c.lastEncoded, c.output);
    EXPECT_EQ(p.package, c.package);
    EXPECT_EQ(p.table, c.table);
  }
}

}  // namespace
}  // namespace vantor::voicegen
