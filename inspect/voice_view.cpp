// The voice data package read with its C source table: the table says how many files the
// package holds, which of them have a stream, their rates and bits per code; the package's
// position table says where each stream lies. Both layouts (with and without the rate and
// bits entries) are tried; the one that agrees with the table is taken.
#include <optional>

#include "inspect/byte_view.h"
#include "inspect/inspection.h"
#include "inspect/package_sizes.h"

namespace vantor::inspect {
namespace {

constexpr std::uint64_t kPayload = format::kHeaderAreaSize;

struct Attempt {
  bool save = false;
  std::uint64_t tableLength = 0;
  std::vector<VoiceEntryView> entries;
  std::uint64_t dataEnd = 0;  // file offset after the last stream
  std::uint64_t endPage = 0;  // NAND: the cursor after the last stream
  int agreed = 0;             // items that agreed before the first disagreement
  std::optional<Finding> stop;

  void fail(std::uint64_t offset, std::string text) {
    if (!stop) stop = Finding{Severity::Problem, offset, std::move(text)};
  }
};

std::string hex24(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%06x", static_cast<unsigned>(v & 0xFFFFFF));
  return buffer;
}

Attempt attempt(const ByteView& file, const CTable& table, const format::DownloadHeader& header, bool save) {
  Attempt a;
  a.save = save;
  const bool nand = header.flashKind == 3;
  const std::uint64_t count = table.files.size();
  a.tableLength = (save ? 9 : 6) * count + 2;
  if (nand) a.tableLength = (a.tableLength + 511) / 512 * 512;
  if (!file.has(kPayload, a.tableLength)) {
    a.fail(file.size(), "the position table of " + std::to_string(a.tableLength) + " bytes for " +
                            std::to_string(count) + " files runs past the end of the file");
    return a;
  }
  if (*file.u8(kPayload) != (count & 0xFF)) {
    a.fail(kPayload, "the count byte says " + std::to_string(*file.u8(kPayload)) + " files; the table lists " +
                         std::to_string(count));
    return a;
  }
  ++a.agreed;
  // Serial: byte addresses from start + T; NAND: sectors from (start + T) >> 9, where the
  // header's page number is start >> 9 and T is a whole number of sectors.
  std::uint64_t cursor = nand ? header.startAddress + a.tableLength / 512 : header.startAddress + a.tableLength;
  std::uint64_t dataOffset = kPayload + a.tableLength;
  std::uint64_t at = kPayload + 1;
  for (const TableFile& info : table.files) {
    VoiceEntryView e;
    e.index = info.index;
    e.name = info.name;
    e.rate = info.fs;
    e.bits = info.nbit;
    const TablePos* text = findPosition(table, info.index);
    e.empty = text == nullptr;
    e.fileOffset = dataOffset;
    if (!e.empty) {
      e.address = *file.be24(at);
      e.size = *file.be24(at + 3);
      const std::uint32_t expected = static_cast<std::uint32_t>(nand ? cursor + 1 : cursor) & 0xFFFFFF;
      if (e.address != expected) {
        a.fail(at, "the entry of file " + std::to_string(e.index) + " gives address " + hex24(e.address) +
                       "; its stream lies at " + hex24(expected));
        return a;
      }
      const std::uint32_t textAddress = nand ? e.address - 1 : e.address;
      const std::uint32_t textSize = nand ? e.size + 1 : e.size;
      if ((text->address & 0xFFFFFF) != (textAddress & 0xFFFFFF) || text->size != (textSize & 0xFFFFFF)) {
        a.fail(at, "the entry of file " + std::to_string(e.index) + " (" + hex24(e.address) + ", " +
                       std::to_string(e.size) + ") differs from the table's FilePos line");
        return a;
      }
      const std::uint64_t units = std::uint64_t{e.size} + 1;  // bytes (Serial) or sectors (NAND)
      e.length = nand ? units * 512 : units;
      cursor += units;
      dataOffset += e.length;
      at += 6;
      ++a.agreed;
    }
    if (save) {
      const std::uint32_t rate = *file.le16(at);
      const std::uint8_t bits = *file.u8(at + 2);
      if (rate != (static_cast<std::uint64_t>(info.fs) & 0xFFFF) || bits != (info.nbit & 0xFF)) {
        a.fail(at, "the rate and bits of file " + std::to_string(e.index) + " (" + std::to_string(rate) + ", " +
                       std::to_string(bits) + ") differ from the table's (" + info.fsText + ", " + info.nbitText +
                       ")");
        return a;
      }
      at += 3;
      ++a.agreed;
    }
    e.inFile = file.has(e.fileOffset, e.length);
    a.entries.push_back(std::move(e));
  }
  if (const auto nonZero = file.firstNonZero(at, kPayload + a.tableLength - at)) {
    a.fail(*nonZero, "the position table holds data after its last entry");
    return a;
  }
  a.dataEnd = dataOffset;
  a.endPage = cursor;
  return a;
}

}  // namespace

void readVoicePackage(std::span<const std::uint8_t> bytes, const CTable& table, Inspection& out) {
  const ByteView file(bytes);
  out.kind = PackageKind::Voice;
  if (table.files.empty()) return;
  Attempt plain = attempt(file, table, out.header, false);
  Attempt save = attempt(file, table, out.header, true);
  // The layout that agrees throughout; otherwise the one that agrees further.
  Attempt& best = !plain.stop ? plain : !save.stop ? save : (save.agreed > plain.agreed ? save : plain);
  out.tableLength = best.tableLength;
  out.rateBitsEntries = best.save;
  out.voices = std::move(best.entries);
  if (best.stop) {
    out.findings.problem(best.stop->offset, best.stop->text);
    return;
  }
  for (const VoiceEntryView& e : out.voices) {
    if (!e.inFile) {
      out.findings.problem(file.size(),
                           "the stream of file " + std::to_string(e.index) + " (" + std::to_string(e.length) +
                               " bytes from offset " + std::to_string(e.fileOffset) +
                               ") runs past the end of the file at " + std::to_string(file.size()));
      return;
    }
    if (e.bits != 3 && e.bits != 4) {
      out.findings.note(e.fileOffset, "the table gives file " + std::to_string(e.index) + " " +
                                          std::to_string(e.bits) + " bits per code; the codec knows 3 and 4");
    }
  }
  const bool nand = out.header.flashKind == 3;
  const bool uart = out.header.port == 0;
  std::uint64_t fill = 0;
  if (uart || !nand) {
    const std::uint64_t block = uart ? 1024 : 64;
    fill = (block - (best.dataEnd - kPayload) % block) % block;
  }
  if (nand) checkNandSize(out.header, best.endPage, out.findings);
  checkPackageEnd(file.size(), best.dataEnd, fill, bytes, out.findings);
}

}  // namespace vantor::inspect
