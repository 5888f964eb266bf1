/*
 * Checks the C source text generated for an image package: the enum of picture names, the FileInfo
 * array of paths and the FilePos table of three-byte addresses. Each piece comes from its own
 * function. The first test joins them in file order, from enumText through filePosClosing, and
 * passes the result through TextModeBytes before comparing it with CRLF-ended lines. The other
 * tests check single pieces, which end lines with plain newlines.
 */
#include "imagegen/image_source_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/c_text.h"

namespace ig = vantor::imagegen;

namespace {

// Puts CRLF after every line, the last one included, so the expected text ends with a line end and
// not with an empty line.
std::string joinedCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

TEST(ImageSourceTable, TwoPictureExample) {
  const std::vector<std::string> paths = {"C:\\img\\a.bmp", "C:\\img\\b.bmp"};
  // The number paired with each path is the record length in bytes; 7 is far below 65536, so no
  // placeholder enum entries appear.
  const std::string text = vantor::common::TextModeBytes(ig::enumText({{paths[0], 7}, {paths[1], 7}}) + ig::fileInfoText(paths) +
                                             ig::filePosOpening() + ig::filePosLine(0, 9, false) +
                                             ig::filePosLine(1, 0x10, true) + ig::filePosClosing());
  // The Windows paths hold backslashes, which a C string literal needs doubled.
  EXPECT_EQ(text, joinedCrLf({"enum {", "\tA,", "\tB", "};", "", "const struct _FileInfo {", "\tchar *FileName;",
                              "} FileInfo[] = {", "\t/*  0*/ { \"C:\\\\img\\\\a.bmp\" },",
                              "\t/*  1*/ { \"C:\\\\img\\\\b.bmp\" }", "};", "", "const unsigned char FilePos[] = {",
                              "\t      //addrh addrm addrl", "\t/*  0*/ 0x00, 0x00, 0x09,",
                              "\t/*  1*/ 0x00, 0x00, 0x10", "};"}));
}

TEST(ImageSourceTable, OnePictureHasNoCommas) {
  EXPECT_EQ(ig::enumText({{"/pics/logo.bmp", 7}}), "enum {\n\tLOGO\n};\n\n");
  EXPECT_EQ(ig::fileInfoText({"/pics/logo.bmp"}),
            "const struct _FileInfo {\n\tchar *FileName;\n} FileInfo[] = {\n\t/*  0*/ { \"/pics/logo.bmp\" }\n};\n\n");
  EXPECT_EQ(ig::filePosLine(0, 6, true), "\t/*  0*/ 0x00, 0x00, 0x06\n");
}

TEST(ImageSourceTable, RecordsLongerThan65535BytesGetOnePlaceholderLine) {
  // A length of 65536 or more puts a NAME_0 entry before the name; 65535, in the last case, does
  // not.
  EXPECT_EQ(ig::enumText({{"a.bmp", 65536}, {"b.bmp", 7}}), "enum {\n\tA_0,\n\tA,\n\tB\n};\n\n");
  // The placeholder is always followed by a comma, also for the last picture.
  EXPECT_EQ(ig::enumText({{"a.bmp", 65539}}), "enum {\n\tA_0,\n\tA\n};\n\n");
  EXPECT_EQ(ig::enumText({{"a.bmp", 65535}}), "enum {\n\tA\n};\n\n");
}

TEST(ImageSourceTable, NamesComeFromTheRecordFileAndAreWrittenAsTheyAre) {
  EXPECT_EQ(ig::pictureName("/p/Sun Set.bmp"), "SUN SET");
  EXPECT_EQ(ig::pictureName("/p/1st.bmp"), "1ST");
  EXPECT_EQ(ig::pictureName("/p/LOGO.BMP"), "LOGO");  // LOGO.BMPbin
  EXPECT_EQ(ig::pictureName("/p/lamp.bmp"), "LAMP");
}

TEST(ImageSourceTable, PositionLines) {
  // 0x12345 splits into the bytes 0x01, 0x23, 0x45, written high to low; false keeps the trailing
  // comma.
  EXPECT_EQ(ig::filePosLine(3, 0x12345, false), "\t/*  3*/ 0x01, 0x23, 0x45,\n");
  EXPECT_EQ(ig::filePosLine(4, 0xAB00CDEF, true), "\t/*  4*/ 0x00, 0xcd, 0xef\n");  // top byte lost
  // The index is padded to three characters; 1000 needs four and widens the comment instead of
  // being cut.
  EXPECT_EQ(ig::filePosLine(1000, 0, true), "\t/*1000*/ 0x00, 0x00, 0x00\n");
  EXPECT_EQ(ig::filePosLine(42, 0, true).substr(0, 9), "\t/* 42*/ ");
}
