// The image C source table: C declarations that name each picture of an image data package
// and give its start address on the device. Written next to the data file in text mode (every
// "\n" stored as "\r\n"), in pieces as the job goes:
//
//   enum {                                  enumText()
//   \tLOGO_0,          one per 65535 bytes a record exceeds 65535 by
//   \tLOGO,            the picture's name; the last one without the comma
//   };
//
//   const struct _FileInfo {                fileInfoText()
//   \tchar *FileName;
//   } FileInfo[] = {
//   \t/*  0*/ { "pics/logo.bmp" },           the full path as a C string literal
//   };
//
//   const unsigned char FilePos[] = {       filePosOpening()
//   \t      //addrh addrm addrl
//   \t/*  0*/ 0x00, 0x00, 0x09,             filePosLine(), one per picture while it is packed
//   };                                      filePosClosing()
//
// The picture's name is the title of its record file, upper-cased; it is written as it is, even
// when it is not a valid C identifier.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::imagegen {

struct TablePicture {
  std::string path;               // the picture's full path, as listed
  std::uint32_t recordLength = 0; // length of its record file
};

// The picture's name in the enumeration: title of its record file, upper-cased.
std::string pictureName(const std::string& picturePath);

std::string enumText(const std::vector<TablePicture>& pictures);
std::string fileInfoText(const std::vector<std::string>& paths);
std::string filePosOpening();
std::string filePosLine(std::size_t index, std::uint32_t address, bool last);
std::string filePosClosing();

}  // namespace vantor::imagegen
