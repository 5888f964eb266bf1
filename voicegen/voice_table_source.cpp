/*
 * Builds the table source text piece by piece, one function per header, row or closing brace. A
 * writer joins the pieces in order, passing each row's index and whether it is the last, so that
 * only the final row of each table leaves out its comma.
 */
#include "voicegen/voice_table_source.h"

#include <cstdio>

namespace vantor::voicegen {

std::string tableEnumHead() { return "enum {\n"; }

std::string tableEnumLine(const std::string& title, bool last) {
  return "\t" + title + (last ? "\n" : ",\n");
}

std::string tableFileInfoHead() {
  return "};\n\n"
         "const struct _FileInfo {\n"
         "\tchar         *FileName;\n"
         "\tunsigned int  Fs;\n"
         "\tunsigned char Nbit;\n"
         "} FileInfo[] = {\n";
}

std::string tableFileInfoLine(std::size_t index, const std::string& title, std::uint32_t rate, int bits,
                              bool last) {
  char head[32];
  std::snprintf(head, sizeof head, "\t/*%3zu*/ { ", index);
  return head + ("\"" + EscapeCString(title) + ".wav\", ") + std::to_string(rate) + ", " + std::to_string(bits) +
         (last ? " }\n" : " },\n");
}

std::string tableFilePosHead() {
  return "};\n\n"
         "const unsigned char FilePos[] = {\n"
         "\t      //addrh addrm addrl sizeh sizem sizel\n";
}

std::string tableFilePosLine(std::size_t index, std::uint32_t address, std::uint32_t size,
                             bool last) {
  char line[96];
  // Each value is split into its three low bytes, high byte first, and any bits above 24 are
  // masked away: address 0x10e gives 0x00, 0x01, 0x0e.
  std::snprintf(line, sizeof line, "\t/*%3zu*/ 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x%s",
                index, (address >> 16) & 0xff, (address >> 8) & 0xff, address & 0xff,
                (size >> 16) & 0xff, (size >> 8) & 0xff, size & 0xff, last ? "\n" : ",\n");
  return line;
}

std::string tableEnd() { return "};\n"; }

}  // namespace vantor::voicegen
