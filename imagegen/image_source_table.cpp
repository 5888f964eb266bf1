/*
 * Produces the text pieces of the C source table as separate strings, to be joined in the order
 * the header shows, with one filePosLine() per picture between filePosOpening() and
 * filePosClosing().
 */
#include "imagegen/image_source_table.h"

#include <cstdio>

#include "common/c_text.h"
#include "common/path_helpers.h"
#include "imagegen/image_file_names.h"

namespace vantor::imagegen {
namespace {

std::string indexComment(std::size_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "\t/*%3zu*/", index);
  return text;
}

}  // namespace

std::string pictureName(const std::string& picturePath) {
  return common::GetPathTitle(recordFilePath(picturePath), true);
}

std::string enumText(const std::vector<TablePicture>& pictures) {
  std::string text = "enum {\n";
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const std::string name = pictureName(pictures[i].path);
    const std::uint32_t length = pictures[i].recordLength;
    if (length > 65535) {
      // One placeholder per started 65535 bytes beyond 65535: lengths 65536 and 131070 give 1,
      // 131071 gives 2.
      const std::uint32_t placeholders = (length - 65536) / 65535 + 1;
      for (std::uint32_t k = 0; k < placeholders; ++k) text += "\t" + name + "_0,\n";
    }
    text += "\t" + name + (i + 1 == pictures.size() ? "\n" : ",\n");
  }
  text += "};\n\n";
  return text;
}

std::string fileInfoText(const std::vector<std::string>& paths) {
  std::string text = "const struct _FileInfo {\n\tchar *FileName;\n} FileInfo[] = {\n";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // The path is escaped by common::EscapeCString; every entry but the last is followed by a
    // comma.
    text += indexComment(i) + " { \"" + common::EscapeCString(paths[i]) + "\" }" + (i + 1 == paths.size() ? "\n" : ",\n");
  }
  text += "};\n\n";
  return text;
}

std::string filePosOpening() { return "const unsigned char FilePos[] = {\n\t      //addrh addrm addrl\n"; }

std::string filePosLine(std::size_t index, std::uint32_t address, bool last) {
  char bytes[64];
  // Bytes go high to low, and bits above the low 24 of the address are dropped, so 0x1000009
  // prints as 0x00, 0x00, 0x09.
  std::snprintf(bytes, sizeof bytes, "0x%02x, 0x%02x, 0x%02x", (address >> 16) & 0xFF,
                (address >> 8) & 0xFF, address & 0xFF);
  return indexComment(index) + " " + bytes + (last ? "\n" : ",\n");
}

std::string filePosClosing() { return "};\n"; }

}  // namespace vantor::imagegen
