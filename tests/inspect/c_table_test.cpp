// Reading the C source tables back: the texts the generators write, and texts that are not
// quite that.
#include <gtest/gtest.h>

#include "inspect/c_table.h"
#include "voicegen/voice_table_source.h"

namespace vantor::inspect {
namespace {

TEST(CTable, ReadsTheVoiceTableOfTheGenerator) {
  // Two files; the first stream is empty, so FilePos has one line; names with a quote and a
  // backslash come back unescaped.
  const std::string text = voicegen::tableEnumHead() + voicegen::tableEnumLine("Q\"UOTE", false) +
                           voicegen::tableEnumLine("BACK\\SLASH", true) + voicegen::tableFileInfoHead() +
                           voicegen::tableFileInfoLine(0, "Q\"UOTE", 8000, 4, false) +
                           voicegen::tableFileInfoLine(1, "BACK\\SLASH", 16000, 3, true) +
                           voicegen::tableFilePosHead() + voicegen::tableFilePosLine(1, 0x00113a, 0x000200, true) +
                           voicegen::tableEnd();
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& t : {text, crlf}) {
    const CTable table = parseCTable(t);
    ASSERT_EQ(table.kind, TableKind::Voice);
    EXPECT_TRUE(table.errors.empty()) << table.errors.front();
    ASSERT_EQ(table.files.size(), 2u);
    EXPECT_EQ(table.files[0].name, "Q\"UOTE.wav");
    EXPECT_EQ(table.files[1].name, "BACK\\SLASH.wav");
    EXPECT_EQ(table.files[0].fs, 8000);
    EXPECT_EQ(table.files[1].nbit, 3);
    ASSERT_EQ(table.positions.size(), 1u);
    EXPECT_EQ(table.positions[0].index, 1u);
    EXPECT_EQ(table.positions[0].address, 0x00113au);
    EXPECT_EQ(table.positions[0].size, 0x200u);
    EXPECT_EQ(findPosition(table, 0), nullptr);
  }
}

TEST(CTable, ReportsLinesThatDoNotRead) {
  const char* broken =
      "const struct _FileInfo {\n\tchar         *FileName;\n\tunsigned int  Fs;\n\tunsigned char Nbit;\n"
      "} FileInfo[] = {\n"
      "\t/*  0*/ { \"A.wav\", 8000, 4 },\n"
      "\t/*  1*/ { \"B.wav, 8000, 4 },\n"          // unterminated name
      "\t/*  2*/ { \"C.wav\", 8000 },\n"            // no bits
      "};\n\nconst unsigned char FilePos[] = {\n"
      "\t/*  0*/ 0x00, 0x10, 0x0e, 0x00, 0x01\n"   // one byte short
      "};\n";
  const CTable table = parseCTable(broken);
  EXPECT_EQ(table.kind, TableKind::Voice);
  EXPECT_EQ(table.files.size(), 1u);
  EXPECT_TRUE(table.positions.empty());
  ASSERT_EQ(table.errors.size(), 3u);
  EXPECT_EQ(table.errors[0].rfind("line 7:", 0), 0u) << table.errors[0];

  EXPECT_EQ(parseCTable("int main() { return 0; }\n").kind, TableKind::Unknown);
  EXPECT_EQ(parseCTable("").kind, TableKind::Unknown);
}

}  // namespace
}  // namespace vantor::inspect
