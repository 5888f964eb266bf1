// The header record and the sizes it claims, checked against the file on disk.
#include <algorithm>
#include <cstdio>

#include "download/status_lines.h"
#include "inspect/byte_view.h"
#include "inspect/inspection.h"

namespace vantor::inspect {
namespace {

// Formats through a 256-byte buffer; snprintf cuts longer messages short.
std::string text(const char* pattern, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return buffer;
}

}  // namespace

void checkHeader(std::span<const std::uint8_t> bytes, Inspection& out) {
  // Only the header-area bytes are parsed, while the whole size is passed on, so checkHeader and a
  // caller holding just the head of a file reach the same findings.
  checkHeaderArea(bytes.first(std::min(bytes.size(), format::kHeaderAreaSize)), bytes.size(), out);
}

void checkHeaderArea(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, Inspection& out) {
  const ByteView file(bytes);
  out.fileSize = fileSize;
  const format::ParseResult parsed = format::parseHeader(bytes.data(), bytes.size());
  // A short file is reported at its end, the offset where the record stops.
  if (parsed.status == format::ParseStatus::TooShort) {
    out.findings.problem(fileSize, text("the file holds %llu bytes; a header record needs %zu",
                                        static_cast<unsigned long long>(fileSize), format::kRecordSize));
    return;
  }
  if (parsed.status == format::ParseStatus::NotDownloadFile) {
    out.findings.problem(0, text("byte 0 is 0x%02x, not '$': not a download file", bytes[0]));
    return;
  }
  out.headerRead = true;
  out.header = parsed.header;
  const auto lines = download::slotStatusLines(out.header, download::LocalTime{});
  // Only the first four status lines are kept, so slotStatusLines must return at least four.
  out.headerLines.assign(lines.begin(), lines.begin() + 4);

  const format::DownloadHeader& h = out.header;
  // The record itself was read, so headerRead stays true while the rest of the checks stop.
  if (fileSize < format::kHeaderAreaSize) {
    out.findings.problem(fileSize, text("the file ends inside the %zu-byte header area", format::kHeaderAreaSize));
    return;
  }
  out.payloadOnDisk = fileSize - format::kHeaderAreaSize;
  if (const auto at = file.firstNonZero(format::kRecordSize, format::kHeaderAreaSize - format::kRecordSize)) {
    out.findings.note(*at, "the header area is not zero after the record (the writers leave bytes "
                           "15 to 1023 zero)");
  }
  // A port value above 1 is still treated as USB below; it is only noted here.
  if (h.port > 1) out.findings.note(1, text("port byte %u reads as USB", h.port));
  const bool nand = h.flashKind == 3;
  if (h.flashKind < 1 || h.flashKind > 3) {
    out.findings.problem(2, text("flash kind %u is none of 1 (e-flash), 2 (Serial), 3 (NAND)", h.flashKind));
  }
  const bool usb = h.port != 0;
  // Any non-zero port counts as USB with 64-byte blocks; port 0 uses 1024-byte blocks.
  const std::int64_t block = usb ? 64 : 1024;
  if (h.size < 0) {
    out.findings.problem(7, text("the size field is negative (%ld)", static_cast<long>(h.size)));
    return;
  }
  // Rounds up, e.g. 1500 bytes on USB give (1500 + 63) / 64 = 24 blocks.
  const std::int64_t blocks = (h.size + block - 1) / block;
  if (h.blockCount != blocks) {
    out.findings.problem(11, text("block count %ld, but %ld bytes in blocks of %ld give %lld",
                                  static_cast<long>(h.blockCount), static_cast<long>(h.size),
                                  static_cast<long>(block), static_cast<long long>(blocks)));
  }
  // NAND over USB need not fill whole blocks, so only the block count above applies to it.
  if (!(nand && usb) && h.size % block != 0) {
    out.findings.problem(7, text("the size %ld is not a multiple of the port's block size %ld",
                                 static_cast<long>(h.size), static_cast<long>(block)));
  }
  if (nand) return;  // counts whole pages from the start page: checked against a package's entries
  const auto size = static_cast<std::uint64_t>(h.size);
  // A short payload is reported where the file ends, a long one where the claimed payload ends,
  // e.g. size 2048 puts the finding at kHeaderAreaSize + 2048.
  if (out.payloadOnDisk < size) {
    out.findings.problem(fileSize,
                         text("the size field says %llu bytes, but the payload on disk ends after %llu",
                              static_cast<unsigned long long>(size),
                              static_cast<unsigned long long>(out.payloadOnDisk)));
  } else if (out.payloadOnDisk > size) {
    out.findings.problem(format::kHeaderAreaSize + size,
                         text("the size field says %llu bytes, but the payload on disk holds %llu",
                              static_cast<unsigned long long>(size),
                              static_cast<unsigned long long>(out.payloadOnDisk)));
  }
}

Inspection inspectDownloadFile(std::span<const std::uint8_t> file, const CTable* table) {
  Inspection out;
  checkHeader(file, out);
  // Entries are read only when the header is valid, the whole header area is present and a table
  // says which kind of package to expect.
  if (!out.headerRead || file.size() < format::kHeaderAreaSize || table == nullptr) return out;
  if (table->kind == TableKind::Voice) readVoicePackage(file, *table, out);
  if (table->kind == TableKind::Image) readImagePackage(file, *table, out);
  return out;
}

}  // namespace vantor::inspect
