// The inspector reads back what the generators write: every voice layout (Serial and NAND, USB
// and UART, with and without rate and bits entries, an empty stream among them) and every image
// layout, with entries at the right offsets and no problem found.
#include <gtest/gtest.h>

#include <algorithm>

#include "imagegen/image_record.h"
#include "inspect/inspection.h"
#include "inspect/report_text.h"
#include "tests/install/run_program.h"
#include "tests/inspect/package_builders.h"

namespace vantor::inspect::testing {
namespace {

std::string findingsText(const Inspection& in) {
  std::string all;
  for (const auto& f : in.findings.list()) all += std::to_string(f.offset) + ": " + f.text + "\n";
  return all;
}

TEST(InspectVoicePackage, ReadsEveryLayoutTheWriterMakes) {
  const VoiceVariant variants[] = {
      {"serial usb", false, false, false, 0x1000},
      {"serial uart with rate and bits", false, true, true, 0x1000},
      // The last stream's last byte at 0xFFFFFF, the highest address the 3-byte fields hold
      // (the writer refuses anything further up).
      {"serial usb, data up to the 24-bit limit", false, false, true, 0x1000000 - (9 * 4 + 2) - (300 + 513 + 1024)},
      {"nand uart with rate and bits", true, true, true, 0x20000},
      {"nand usb", true, false, false, 0x20000},
      {"nand usb, start inside a page", true, false, true, 0x20100},
      {"nand uart, start inside a page", true, true, false, 0x20100},
  };
  const std::vector<VoiceStream> streams = {{patternBytes(300, 1), "8000", "4"},
                                            {{}, "11025", "3"},
                                            {patternBytes(513, 2), "16000", "3"},
                                            {patternBytes(1024, 3), "22050", "4"}};
  for (const VoiceVariant& v : variants) {
    SCOPED_TRACE(v.name);
    test::TempDir folder;
    const BuiltPackage built = buildVoicePackage(folder.path().string(), v, streams);
    const CTable table = parseCTable(built.table);
    ASSERT_EQ(table.kind, TableKind::Voice);
    ASSERT_TRUE(table.errors.empty()) << table.errors.front();
    const Inspection in = inspectDownloadFile(built.file, &table);
    EXPECT_FALSE(in.findings.anyProblem()) << findingsText(in);
    ASSERT_EQ(in.kind, PackageKind::Voice);
    EXPECT_EQ(in.rateBitsEntries, v.save);
    ASSERT_EQ(in.voices.size(), streams.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const VoiceEntryView& e = in.voices[i];
      EXPECT_EQ(e.name, "VOICE" + std::to_string(i) + ".wav");
      EXPECT_EQ(std::to_string(e.rate), streams[i].fs);
      EXPECT_EQ(std::to_string(e.bits), streams[i].nbit);
      EXPECT_EQ(e.empty, streams[i].bytes.empty());
      if (e.empty) continue;
      const std::size_t length = streams[i].bytes.size();
      ASSERT_TRUE(e.inFile);
      EXPECT_EQ(e.length, v.nand ? (length + 511) / 512 * 512 : length);
      ASSERT_LE(e.fileOffset + e.length, built.file.size());
      const auto at = built.file.begin() + static_cast<std::ptrdiff_t>(e.fileOffset);
      EXPECT_TRUE(std::equal(streams[i].bytes.begin(), streams[i].bytes.end(), at)) << "stream " << i;
      EXPECT_TRUE(std::all_of(at + static_cast<std::ptrdiff_t>(length), at + static_cast<std::ptrdiff_t>(e.length),
                              [](std::uint8_t b) { return b == 0; }));
    }
  }
}

std::vector<Picture> testPictures() {
  std::vector<Picture> pictures;
  Picture stripes{"C:\\img\\stripes.bmp", 40, 7, {}};
  for (int y = 0; y < stripes.height; ++y) {
    for (int x = 0; x < stripes.width; ++x) stripes.pixels.push_back(x % 9 < 4 ? 0xF800 : static_cast<std::uint16_t>(y * 1000));
  }
  Picture flat{"/pics/flat.bmp", 255, 3, std::vector<std::uint16_t>(255 * 3, 0x07E0)};  // runs of 251 across rows
  Picture dot{"dot.bmp", 1, 1, {0xFFFF}};
  pictures = {stripes, flat, dot};
  return pictures;
}

TEST(InspectImagePackage, ReadsEveryLayoutAndDrawsTheRecords) {
  struct Variant {
    const char* name;
    std::uint32_t address;
    bool nand, uart;
  } variants[] = {{"serial usb", 0, false, false},       {"serial uart", 0x1000, false, true},
                  {"nand usb", 0x1000, true, false},     {"nand uart", 0x1000, true, true},
                  {"nand usb, odd start", 0x11F0, true, false},
                  {"nand usb, the table crosses a page end", 0x11FC, true, false}};
  const std::vector<Picture> pictures = testPictures();
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const BuiltPackage built = buildImagePackage(pictures, v.address, v.nand, v.uart);
    const CTable table = parseCTable(built.table);
    ASSERT_EQ(table.kind, TableKind::Image);
    ASSERT_TRUE(table.errors.empty()) << table.errors.front();
    const Inspection in = inspectDownloadFile(built.file, &table);
    EXPECT_FALSE(in.findings.anyProblem()) << findingsText(in);
    ASSERT_EQ(in.images.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const ImageEntryView& e = in.images[i];
      EXPECT_EQ(e.name, pictures[i].path);
      EXPECT_EQ(e.width, pictures[i].width);
      EXPECT_EQ(e.height, pictures[i].height);
      int width = 0, height = 0;
      const auto rgb = drawImageRecord(std::span(built.file).subspan(e.fileOffset, e.length), width, height);
      ASSERT_EQ(rgb.size(), pictures[i].pixels.size() * 3);
      for (std::size_t p = 0; p < pictures[i].pixels.size(); ++p) {
        const imagegen::Rgb8 c = imagegen::previewColour(pictures[i].pixels[p]);
        ASSERT_EQ(rgb[3 * p], c.red) << "picture " << i << " pixel " << p;
        ASSERT_EQ(rgb[3 * p + 1], c.green);
        ASSERT_EQ(rgb[3 * p + 2], c.blue);
      }
    }
  }
}

// More entries than one byte counts, in both flash kinds.
TEST(InspectVoicePackage, ReadsAPackageOf300Voices) {
  std::vector<VoiceStream> streams;
  for (unsigned i = 0; i < 300; ++i) streams.push_back({patternBytes(40 + i, i), "8000", "4"});
  for (const bool nand : {false, true}) {
    SCOPED_TRACE(nand ? "nand" : "serial");
    test::TempDir folder;
    const BuiltPackage built = buildVoicePackage(folder.path().string(), {"", nand, false, false, 0x20000}, streams);
    const CTable table = parseCTable(built.table);
    ASSERT_TRUE(table.errors.empty()) << table.errors.front();
    const Inspection in = inspectDownloadFile(built.file, &table);
    EXPECT_FALSE(in.findings.anyProblem()) << findingsText(in);
    EXPECT_EQ(in.voices.size(), 300u);
  }
}

// A wrong first page of a NAND image package is reported with the page its record lies at.
TEST(InspectImagePackage, AWrongFirstPageNamesThePageOfTheRecord) {
  const BuiltPackage built = buildImagePackage(testPictures(), 0x1000, true, false);
  const CTable table = parseCTable(built.table);
  std::vector<std::uint8_t> file = built.file;
  ASSERT_EQ(file[1024 + 4], 0x08);  // picture 0's page: the table ends inside page 8
  file[1024 + 4] = 0x0d;
  const Inspection in = inspectDownloadFile(file, &table);
  ASSERT_TRUE(in.findings.anyProblem());
  // The header keeps the start address in pages, so the record's page is one of two.
  EXPECT_NE(findingsText(in).find("picture 0 has address 0x00000d; its record lies at 0x000008 or 0x000009"),
            std::string::npos)
      << findingsText(in);
}

// What the download refuses as cut short, a whole package never is: the writers' own packages,
// in every layout, hold at least the payload their header asks of a download. A NAND image of
// many small pictures says far more than it holds (its size counts a page for each picture),
// which is why NAND asks only one byte for each page its size counts.
TEST(WholePackages, HoldAtLeastThePayloadTheirHeaderAsksOfADownload) {
  std::vector<BuiltPackage> built;
  const std::vector<VoiceStream> streams = {{patternBytes(300, 1), "8000", "4"},
                                            {patternBytes(513, 2), "16000", "3"},
                                            {patternBytes(1, 3), "22050", "4"}};
  test::TempDir folder;
  for (const bool nand : {false, true}) {
    for (const bool uart : {false, true}) {
      for (const std::uint32_t start : {0x20000u, 0x201FFu}) {
        built.push_back(buildVoicePackage(folder.path().string(), {"", nand, uart, true, start}, streams));
      }
    }
  }
  std::vector<Picture> dots;
  for (int i = 0; i < 200; ++i) dots.push_back({"dot" + std::to_string(i) + ".bmp", 1, 1, {0xFFFF}});
  for (const std::vector<Picture>& pictures : {testPictures(), dots}) {
    for (const bool nand : {false, true}) {
      for (const bool uart : {false, true}) {
        for (const std::uint32_t start : {0x1000u, 0x11FCu}) built.push_back(buildImagePackage(pictures, start, nand, uart));
      }
    }
  }
  bool sizeBeyondPayload = false;
  for (std::size_t i = 0; i < built.size(); ++i) {
    SCOPED_TRACE("package " + std::to_string(i));
    const format::ParseResult parsed = format::parseHeader(built[i].file.data(), built[i].file.size());
    ASSERT_EQ(parsed.status, format::ParseStatus::Ok);
    const auto payload = static_cast<std::int64_t>(built[i].file.size() - format::kHeaderAreaSize);
    EXPECT_GE(payload, format::leastWholePayload(parsed.header));
    sizeBeyondPayload = sizeBeyondPayload || payload < parsed.header.size;
  }
  EXPECT_TRUE(sizeBeyondPayload) << "no package said more than it holds: the NAND case is not shown";
}

TEST(InspectDownloadFile, TheBlockSizeFollowsThePort) {
  format::DownloadHeader h;
  h.flashKind = 1;
  h.size = 64;
  h.blockCount = 1;
  for (const auto& [port, block] : {std::pair{1, "blocks of 64 bytes"}, std::pair{0, "blocks of 1024 bytes"}}) {
    h.port = static_cast<std::uint8_t>(port);
    const format::HeaderArea area = format::serialize(h);
    std::vector<std::uint8_t> file(area.begin(), area.end());
    file.resize(1024 + (port != 0 ? 64 : 1024), 0);
    const std::vector<std::string> lines = reportLines(inspectDownloadFile(file, nullptr), "", {});
    const std::string wanted = block;  // a structured binding is not captured by every compiler
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(wanted) != std::string::npos; }))
        << block;
  }
}

TEST(InspectDownloadFile, HeaderGenerationFilesNeedNoTable) {
  // A Header Generation file: USB, e-flash, 100 bytes of image padded to 128.
  format::DownloadHeader h;
  h.port = 1;
  h.flashKind = 1;
  h.startAddress = 0x1000;
  h.size = 128;
  h.blockCount = 2;
  const format::HeaderArea area = format::serialize(h);
  std::vector<std::uint8_t> file(area.begin(), area.end());
  const auto image = patternBytes(100, 9);
  file.insert(file.end(), image.begin(), image.end());
  file.resize(1024 + 128, 0);
  const Inspection in = inspectDownloadFile(file, nullptr);
  EXPECT_TRUE(in.headerRead);
  EXPECT_FALSE(in.findings.anyProblem()) << findingsText(in);
  EXPECT_EQ(in.kind, PackageKind::None);
  const std::vector<std::string> lines = {"-> port: USB", "-> flash memory: e-flash", "-> start address: 0x00001000",
                                          "-> file size: 128 bytes"};
  EXPECT_EQ(in.headerLines, lines);

  h.flashKind = 3;  // NAND: the panel shows the page number times 512
  h.startAddress = 0x10;
  const format::HeaderArea nand = format::serialize(h);
  std::copy(nand.begin(), nand.end(), file.begin());
  EXPECT_EQ(inspectDownloadFile(file, nullptr).headerLines[2], "-> start address: 0x00002000");
}

}  // namespace
}  // namespace vantor::inspect::testing
