// The table source file that accompanies a voice data package: a C text naming the voices and
// giving their rates, code widths, addresses and sizes. Each piece below is the text of one or
// more lines with "\n" line ends; the file is written with "\r\n" in their place.
//
//   enum {
//   \tHELLO,                       one line per file; the last one without ','
//   \tBYE
//   };
//
//   const struct _FileInfo {
//   \tchar         *FileName;
//   \tunsigned int  Fs;
//   \tunsigned char Nbit;
//   } FileInfo[] = {
//   \t/*  0*/ { "HELLO.wav", 8000, 4 },   one line per file; the last one ends " }"
//   \t/*  1*/ { "BYE.wav", 16000, 3 }
//   };
//
//   const unsigned char FilePos[] = {
//   \t      //addrh addrm addrl sizeh sizem sizel
//   \t/*  0*/ 0x00, 0x10, 0x0e, 0x00, 0x01, 0x2b,   one line per non-empty stream; the line of
//   \t/*  1*/ 0x00, 0x11, 0x3a, 0x00, 0x02, 0x00    the last file (index N-1) has no ','
//   };
//
// The enumeration lists each title as it is; in the FileInfo names a '"', a '\', a control
// character or a "??" pair is written as a C escape, so that the literal means the title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/c_text.h"

namespace vantor::voicegen {

using common::EscapeCString;

std::string tableEnumHead();  // "enum {\n"
std::string tableEnumLine(const std::string& title, bool last);
std::string tableFileInfoHead();  // "};\n\n" up to "} FileInfo[] = {\n"
std::string tableFileInfoLine(std::size_t index, const std::string& title, std::uint32_t rate, int bits,
                              bool last);
std::string tableFilePosHead();  // "};\n\n" up to the column comment line
std::string tableFilePosLine(std::size_t index, std::uint32_t address, std::uint32_t size,
                             bool last);
std::string tableEnd();  // "};\n"

}  // namespace vantor::voicegen
