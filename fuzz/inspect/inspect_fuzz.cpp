// The inspector on arbitrary bytes: a C source table and a download file, each from the input.
// Input: 2 bytes (little-endian) giving the table's length, the table's text, then the file.
// Every entry the inspector accepts is also drawn and encoded as PNG, as extraction does.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "inspect/c_table.h"
#include "inspect/inspection.h"
#include "inspect/picture_files.h"
#include "inspect/report_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantor::inspect;
  if (size < 2) return 0;
  std::size_t tableLength = data[0] | data[1] << 8;
  if (tableLength > size - 2) tableLength = size - 2;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), tableLength);
  const std::span<const std::uint8_t> file(data + 2 + tableLength, size - 2 - tableLength);

  const CTable table = parseCTable(text);
  const Inspection in = inspectDownloadFile(file, tableLength > 0 ? &table : nullptr);
  (void)reportLines(in, "table.h", table.errors);
  for (const ImageEntryView& e : in.images) {
    if (!e.inFile) continue;
    int width = 0, height = 0;
    const auto rgb = drawImageRecord(file.subspan(e.fileOffset, e.length), width, height);
    if (width > 0 && height > 0) (void)encodePng(width, height, rgb);
  }
  for (const VoiceEntryView& e : in.voices) {
    if (e.inFile) (void)file.subspan(e.fileOffset, e.length);  // what extraction hands the codec
  }
  return 0;
}
