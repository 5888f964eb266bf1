// Files that do not hold what they claim: each is reported with the offset where it stops making
// sense, and nothing is read outside the file (the fuzz target covers the rest).
#include <gtest/gtest.h>

#include <functional>

#include "inspect/inspection.h"
#include "tests/install/run_program.h"
#include "tests/inspect/package_builders.h"

namespace vantor::inspect::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One way to spoil a good file. The spoil step edits a copy in place. The offset is computed from
// the spoiled bytes, so a case that truncates or extends the file can name its new end. The words
// must appear in the text of a Problem finding at that offset.
struct FaultCase {
  const char* name;
  std::function<void(Bytes&)> spoil;
  std::function<std::uint64_t(const Bytes&)> offset;  // where the problem must be reported
  const char* words;                                   // in the finding's text
};

// Stores v little-endian, low byte first: 64 at 7 gives b[7] = 0x40 and b[8..10] = 0. There is no
// bounds check, so at + 4 must not pass the end.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Reads back what put32 writes. The top byte is widened to 32 bits before its shift of 24, because
// an int shift would overflow for bytes of 0x80 and up.
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Passes when any one finding is a Problem at exactly this offset and its text contains the words;
// other findings do not fail it. On failure, every finding is listed with its offset to show what
// was reported instead.
void expectProblemAt(const Inspection& in, std::uint64_t offset, const std::string& words) {
  bool found = false;
  std::string all;
  for (const auto& f : in.findings.list()) {
    all += std::to_string(f.offset) + ": " + f.text + "\n";
    found = found || (f.severity == Severity::Problem && f.offset == offset && f.text.find(words) != std::string::npos);
  }
  EXPECT_TRUE(found) << "expected a problem at " << offset << " with \"" << words << "\"; found:\n" << all;
}

// The atEnd offset is the spoiled file's size, for faults found where the bytes run out; at(n)
// gives a fixed offset whatever the bytes are.
const auto atEnd = [](const Bytes& b) { return static_cast<std::uint64_t>(b.size()); };
const auto at = [](std::uint64_t offset) { return [offset](const Bytes&) { return offset; }; };

TEST(InspectFaults, VoicePackage) {
  // Serial, USB, start 0x1000: T = 14, streams of 300 and 513 bytes at 1038 and 1338.
  test::TempDir folder;
  const BuiltPackage good = buildVoicePackage(folder.path().string(), {"serial usb", false, false, false, 0x1000},
                                              {{patternBytes(300, 4), "8000", "4"}, {patternBytes(513, 5), "8000", "3"}});
  // Offsets count from the file's start. The header area takes 1024 bytes, so the position table
  // starts at 1024, and 1024 + 13 is its last byte (T = 14). Both size edits move the block count
  // along at 64 bytes a block (+64 with +1, 768 with 12), so only the size disagrees with the
  // payload. The cut at 1500 lies between 1338 and 1338 + 513.
  const FaultCase cases[] = {
      {"truncated inside the second stream", [](Bytes& b) { b.resize(1500); }, atEnd, "runs past the end"},
      {"size field larger than the payload", [](Bytes& b) { put32(b, 7, get32(b, 7) + 64); put32(b, 11, get32(b, 11) + 1); },
       atEnd, "the size field says"},
      {"size field smaller than the payload", [](Bytes& b) { put32(b, 7, 768); put32(b, 11, 12); }, at(1024 + 768),
       "the size field says"},
      {"block count off", [](Bytes& b) { put32(b, 11, 99); }, at(11), "block count 99"},
      {"count byte off", [](Bytes& b) { b[1024] = 3; }, at(1024), "count byte"},
      {"second entry points elsewhere", [](Bytes& b) { b[1024 + 7 + 2] ^= 0x40; }, at(1024 + 7), "address"},
      {"stream size grown past the file", [](Bytes& b) { b[1024 + 7 + 3] = 0x7F; }, at(1024 + 7), "FilePos"},
      {"data after the position table's entries", [](Bytes& b) { b[1024 + 13] = 1; }, at(1024 + 13), "after its last entry"},
      {"data in the zero fill", [](Bytes& b) { b[b.size() - 1] = 0xAA; }, [](const Bytes& b) { return b.size() - 1; },
       "zero fill"},
  };
  const CTable table = parseCTable(good.table);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = good.file;
    c.spoil(file);
    // The offset is taken after spoiling, so atEnd sees the truncated size.
    expectProblemAt(inspectDownloadFile(file, &table), c.offset(file), c.words);
  }
}

TEST(InspectFaults, ImagePackage) {
  std::vector<Picture> pictures = {{"a.bmp", 10, 10, std::vector<std::uint16_t>(100, 0x1234)},
                                   {"b.bmp", 3, 2, {1, 2, 3, 4, 5, 6}}};
  // Address 0, serial, USB. With T = 9 the package ends at 1040 + 22 = 1062, so 1050 cuts into
  // record 1 and 1028 cuts into the table that spans 1024 to 1033.
  const BuiltPackage good = buildImagePackage(pictures, 0, false, false);
  // T = 9; record 0 (1 run, 7 bytes) at 1033; record 1 (6 runs, 22 bytes) at 1040.
  const FaultCase cases[] = {
      {"truncated inside the second record", [](Bytes& b) { b.resize(1050); }, atEnd, "runs past the end"},
      {"truncated inside the position table", [](Bytes& b) { b.resize(1028); }, atEnd, "position table"},
      {"more pictures than the file holds", [](Bytes& b) { b[1025] = 200; }, atEnd, "position table"},
      {"record claims more runs than there are", [](Bytes& b) { b[1040 + 2] = 0x40; }, atEnd, "runs past the end"},
      {"a run of length 0", [](Bytes& b) { b[1040 + 4 + 3] = 0; }, at(1040 + 4 + 3), "length 0"},
      {"runs do not cover the picture", [](Bytes& b) { b[1040] = 4; }, at(1040), "cover"},
      {"second address off", [](Bytes& b) { b[1024 + 7] += 1; }, at(1024 + 5), "address"},
      {"no zero after the table", [](Bytes& b) { b[1024 + 8] = 9; }, at(1024 + 8), "zero byte"},
      {"bytes after the package", [](Bytes& b) { b.insert(b.end(), 64, 0); }, [](const Bytes& b) { return b.size() - 64; },
       "follow the end"},
  };
  const CTable table = parseCTable(good.table);
  // The unspoiled package must be clean first, so that any finding below comes from its case's
  // edit.
  ASSERT_FALSE(inspectDownloadFile(good.file, &table).findings.anyProblem());
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = good.file;
    c.spoil(file);
    expectProblemAt(inspectDownloadFile(file, &table), c.offset(file), c.words);
  }
}

TEST(InspectFaults, HeaderOfAnyDownloadFile) {
  // The smallest file that passes: a 1024-byte header area and one 64-byte block of zero payload,
  // with '$' at 0, the flash kind at 2, the size at 7 and the block count at 11.
  Bytes header(1024 + 64, 0);
  header[0] = '$';
  header[1] = 1;
  header[2] = 2;
  put32(header, 7, 64);
  put32(header, 11, 1);
  ASSERT_FALSE(inspectDownloadFile(header, nullptr).findings.anyProblem());
  // 0xFFFFFFC0 read as a signed 32-bit size is -64; 60 is not a whole number of 64-byte blocks; 10
  // bytes fall short of the 15 that a record needs.
  const FaultCase cases[] = {
      {"shorter than a record", [](Bytes& b) { b.resize(10); }, atEnd, "needs 15"},
      {"not a download file", [](Bytes& b) { b[0] = '#'; }, at(0), "not '$'"},
      {"ends inside the header area", [](Bytes& b) { b.resize(600); }, atEnd, "header area"},
      {"unknown flash kind", [](Bytes& b) { b[2] = 7; }, at(2), "flash kind 7"},
      {"negative size", [](Bytes& b) { put32(b, 7, 0xFFFFFFC0u); }, at(7), "negative"},
      {"size not in whole blocks", [](Bytes& b) { put32(b, 7, 60); }, at(7), "multiple"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = header;
    c.spoil(file);
    expectProblemAt(inspectDownloadFile(file, nullptr), c.offset(file), c.words);
  }
}

}  // namespace
}  // namespace vantor::inspect::testing
