// Inspection of a download file: the header record as the download panel logs it, the size
// field and block count against the payload on disk and, for a voice or image data package
// whose C source table is given, each entry with its address and size. Every offset and size
// taken from the file is bounds-checked; where the file stops holding what it claims, a
// finding names the offset.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/download_header.h"
#include "inspect/c_table.h"
#include "inspect/finding.h"

namespace vantor::inspect {

enum class PackageKind { None, Voice, Image };

struct VoiceEntryView {
  std::size_t index = 0;
  std::string name;              // from the table ("HELLO.wav")
  bool empty = false;            // the job wrote no stream for it
  std::uint32_t address = 0;     // as the position table holds it (24 bits)
  std::uint32_t size = 0;        // as the position table holds it (24 bits)
  std::uint64_t fileOffset = 0;  // where its stream lies in the file
  std::uint64_t length = 0;      // bytes of its stream in the file (NAND: whole sectors)
  long long rate = 0;            // sampling rate from the table
  int bits = 0;                  // bits per code from the table
  bool inFile = false;           // the whole stream lies within the file
};

struct ImageEntryView {
  std::size_t index = 0;
  std::string name;              // the picture's path from the table, if it lists it
  std::uint32_t address = 0;     // as the position table holds it (bytes or pages)
  std::uint64_t fileOffset = 0;  // where its record lies in the file
  std::uint64_t length = 0;      // 4 + 3 x runs
  int width = 0;
  int height = 0;
  int runs = 0;
  bool inFile = false;           // the whole record lies within the file
};

struct Inspection {
  std::uint64_t fileSize = 0;
  bool headerRead = false;  // the record could be read and begins with '$'
  format::DownloadHeader header;
  std::vector<std::string> headerLines;  // the panel's four header lines
  std::uint64_t payloadOnDisk = 0;

  PackageKind kind = PackageKind::None;
  std::uint64_t tableLength = 0;  // the package's position table
  bool rateBitsEntries = false;   // voice: "Freq, N bit Comp save" entries
  std::vector<VoiceEntryView> voices;
  std::vector<ImageEntryView> images;

  Findings findings;
};

// `table` may be null (no C source table): then only the header and sizes are checked.
Inspection inspectDownloadFile(std::span<const std::uint8_t> file, const CTable* table);

// The steps of inspectDownloadFile.
void checkHeader(std::span<const std::uint8_t> file, Inspection& out);
// The same checks from the file's first bytes (its header area, or all of a shorter file) and
// its size, for a file that is not held in memory whole.
void checkHeaderArea(std::span<const std::uint8_t> head, std::uint64_t fileSize, Inspection& out);
void readVoicePackage(std::span<const std::uint8_t> file, const CTable& table, Inspection& out);
void readImagePackage(std::span<const std::uint8_t> file, const CTable& table, Inspection& out);

// The pixels of an image record drawn as the preview draws it: width x height RGB triples,
// row by row from the top; pixels that no run reaches stay black.
std::vector<std::uint8_t> drawImageRecord(std::span<const std::uint8_t> record, int& width, int& height);

}  // namespace vantor::inspect
