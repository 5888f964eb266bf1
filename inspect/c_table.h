// Reading back the C source table that the voice and image generators write beside a package:
// the names, rates and bits per code of its files, and their positions as the text gives them.
//
// Voice table (lines end in "\r\n" or "\n"):
//   } FileInfo[] = {
//   \t/*  0*/ { "HELLO.wav", 8000, 4 },      name as a C string literal, rate, bits per code
//   const unsigned char FilePos[] = {
//   \t/*  0*/ 0x00, 0x10, 0x0e, 0x00, 0x01, 0x2b,   address (3 bytes), size (3 bytes)
// Image table:
//   \t/*  0*/ { "C:\\img\\a.bmp" },         the picture's path as a C string literal (a path
//                                          written as it is, unescaped, is read too)
//   \t/*  0*/ 0x00, 0x00, 0x09,               address (3 bytes)
// The voice table is told from the image table by its "\tunsigned int  Fs;" member line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::inspect {

enum class TableKind { Unknown, Voice, Image };

struct TableFile {
  std::size_t index = 0;
  std::string name;      // voice: "HELLO.wav"; image: the picture's path
  std::string fsText;    // voice only
  std::string nbitText;  // voice only
  long long fs = 0;      // the rate text read as a number (0 when it is not one)
  int nbit = 0;          // the bits text read as a number (0 when it is not one)
};

struct TablePos {
  std::size_t index = 0;
  std::uint32_t address = 0;  // 24 bits
  std::uint32_t size = 0;     // 24 bits; voice only
};

struct CTable {
  TableKind kind = TableKind::Unknown;
  std::vector<TableFile> files;
  std::vector<TablePos> positions;
  std::vector<std::string> errors;  // "line N: ..." for lines that do not read as expected
};

CTable parseCTable(std::string_view text);

// The name of a voice FilePos entry's file, or of a file of the table, for messages.
const TablePos* findPosition(const CTable& table, std::size_t fileIndex);

}  // namespace vantor::inspect
