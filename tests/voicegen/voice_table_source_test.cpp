// C escapes of the FileInfo names, checked by the C compiler itself, and the "Address" text.
#include <gtest/gtest.h>

#include "voicegen/voice_start_address.h"
#include "voicegen/voice_table_source.h"
#include "voice_test_support.h"

namespace vantor::voicegen {
namespace {

using namespace test;

// Each title is written into a small C program as an escaped literal, and that program prints the
// titles back. The printed bytes must equal the raw titles, so the C compiler decides whether each
// escape is right. The titles cover quotes, backslashes, control bytes, trigraph sequences and
// bytes above 0x7f.
TEST(FileInfoNames, EscapedTitlesCompileToTheTitle) {
  const std::vector<std::string> titles = {
      "HELLO", "SAY \"HI\"", "A\\B", "TAB\tNL\nCR\r", "Q?" "?=X?" "?/", "\x01\x7f" "7",
      "GR\xc3\x9c\xc3\x9f" "E"};
  EXPECT_EQ(EscapeCString("SAY \"HI\""), "SAY \\\"HI\\\"");
  // A three-digit octal escape cannot swallow the digit 7 that follows it; a hex escape would read
  // that digit as part of the escape.
  EXPECT_EQ(EscapeCString("\x01" "7"), "\\0017");

  TempDir dir;
  std::string program = "#include <stdio.h>\n#include <string.h>\nconst char *names[] = {\n";
  for (const auto& t : titles) program += "  \"" + EscapeCString(t) + "\",\n";
  // Each name is written with its terminating zero, so the expected output is every title followed
  // by '\0'.
  program += "};\nint main(void) {\n"
             "  for (unsigned i = 0; i < sizeof names / sizeof *names; ++i)\n"
             "    fwrite(names[i], 1, strlen(names[i]) + 1, stdout);\n"
             "  return 0;\n}\n";
  writeBytes(dir / "names.c", Bytes(program.begin(), program.end()));
  const CommandResult build = runCommand(dir.path().string(), {},
                                         {"gcc", "-std=c99", "-trigraphs", "-Werror", "-o", "names", "names.c"});
  ASSERT_EQ(build.status, 0) << build.err;
  const CommandResult run = runCommand(dir.path().string(), {}, {"./names"});
  std::string expected;
  for (const auto& t : titles) expected += t + '\0';
  EXPECT_EQ(run.out, expected);
}

TEST(FileInfoNames, LineFormat) {
  EXPECT_EQ(tableFileInfoLine(7, "A\"B", 8000, 4, false), "\t/*  7*/ { \"A\\\"B.wav\", 8000, 4 },\n");
  EXPECT_EQ(tableFileInfoLine(1234, "X", 16000, 3, true), "\t/*1234*/ { \"X.wav\", 16000, 3 }\n");
  // The position 0x1ABCDEF gives its low three bytes, high byte first (0xab, 0xcd, 0xef), then
  // 0xFF as 0x00, 0x00, 0xff; with the last flag set there is no trailing comma.
  EXPECT_EQ(tableFilePosLine(3, 0x1ABCDEF, 0xFF, true), "\t/*  3*/ 0xab, 0xcd, 0xef, 0x00, 0x00, 0xff\n");
}

TEST(VoiceStartAddress, TheMessageNamesTheText) {
  EXPECT_NE(voiceAddressMessage("G1").find("\"G1\""), std::string::npos);
}

}  // namespace
}  // namespace vantor::voicegen
