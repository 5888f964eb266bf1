// The image data package: its position table and records describe themselves; the C source
// table adds the pictures' names and is checked against them.
#include "imagegen/image_record.h"
#include "inspect/byte_view.h"
#include "inspect/inspection.h"
#include "inspect/package_sizes.h"

namespace vantor::inspect {
namespace {

// The package starts right after the header area, so payload offsets in the file begin here.
constexpr std::uint64_t kPayload = format::kHeaderAreaSize;

std::string hex24(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%06x", static_cast<unsigned>(v & 0xFFFFFF));
  return buffer;
}

// Reads record i at `offset`; false (after a finding) when it does not make sense.
bool readRecord(const ByteView& file, std::uint64_t offset, ImageEntryView& e, Findings& findings) {
  const std::string which = "record " + std::to_string(e.index);
  // The fixed header is checked first, since the run count that sizes the rest of the record lives
  // in it.
  if (!file.has(offset, imagegen::kRecordHeaderSize)) {
    findings.problem(file.size(), "the file ends before the header of " + which + " at offset " +
                                      std::to_string(offset));
    return false;
  }
  e.width = *file.u8(offset);
  e.height = *file.u8(offset + 1);
  e.runs = static_cast<int>(*file.be16(offset + 2));
  e.length = imagegen::kRecordHeaderSize + imagegen::kRunSize * static_cast<std::uint64_t>(e.runs);
  if (!file.has(offset, e.length)) {
    findings.problem(file.size(), which + " (" + std::to_string(e.runs) + " runs, " + std::to_string(e.length) +
                                      " bytes from offset " + std::to_string(offset) +
                                      ") runs past the end of the file");
    return false;
  }
  // inFile is set before the pixel checks, so a record with bad runs still counts as lying in the
  // file.
  e.inFile = true;
  if (e.width == 0 || e.height == 0) {
    findings.problem(offset, which + " has no pixels (" + std::to_string(e.width) + " x " +
                                 std::to_string(e.height) + ")");
    return false;
  }
  std::uint64_t pixels = 0;
  for (int k = 0; k < e.runs; ++k) {
    const std::uint64_t at = offset + imagegen::kRecordHeaderSize + imagegen::kRunSize * k;
    const std::uint8_t length = *file.u8(at);
    // Each run must cover 1 to kMaxRunLength pixels; the first bad one stops the record.
    if (length == 0 || length > imagegen::kMaxRunLength) {
      findings.problem(at, "run " + std::to_string(k) + " of " + which + " has length " + std::to_string(length));
      return false;
    }
    pixels += length;
  }
  const std::uint64_t area = static_cast<std::uint64_t>(e.width) * static_cast<std::uint64_t>(e.height);
  // The runs must cover the picture exactly, e.g. a 16 x 8 picture needs run lengths summing to
  // 128.
  if (pixels != area) {
    findings.problem(offset, "the runs of " + which + " cover " + std::to_string(pixels) + " pixels; the picture has " +
                                 std::to_string(e.width) + " x " + std::to_string(e.height) + " = " +
                                 std::to_string(area));
    return false;
  }
  return true;
}

}  // namespace

void readImagePackage(std::span<const std::uint8_t> bytes, const CTable& table, Inspection& out) {
  const ByteView file(bytes);
  out.kind = PackageKind::Image;
  // The position table holds a 16-bit picture count, one 24-bit address per picture and a closing
  // zero byte, hence 3 x count + 3 bytes.
  const auto countField = file.be16(kPayload);
  if (!countField) {
    out.findings.problem(file.size(), "the file ends before the picture count of the position table");
    return;
  }
  const std::uint64_t count = *countField;
  out.tableLength = 3 * count + 3;
  if (!file.has(kPayload, out.tableLength)) {
    out.findings.problem(file.size(), "the position table of " + std::to_string(out.tableLength) + " bytes for " +
                                          std::to_string(count) + " pictures runs past the end of the file");
    return;
  }
  // A count mismatch is reported but reading goes on; names and FilePos lines are then taken only
  // where the table has them.
  if (count != table.files.size()) {
    out.findings.problem(kPayload, "the package holds " + std::to_string(count) + " pictures; the table lists " +
                                       std::to_string(table.files.size()));
  }
  if (*file.u8(kPayload + 2 + 3 * count) != 0) {
    out.findings.problem(kPayload + 2 + 3 * count, "the position table does not end with a zero byte");
  }
  const bool nand = out.header.flashKind == 3;
  // Serial: bytes from A + T. NAND: pages from (A + T) >> 9, where the header keeps A >> 9 only,
  // so the first page may be one more than startPage + T / 512.
  const std::uint64_t firstSerial = std::uint64_t{out.header.startAddress} + out.tableLength;
  // E.g. a table of 600 bytes from start page 4 puts the first picture at page 5 or 6, depending
  // on the low 9 bits of the typed address.
  const std::uint64_t lowPage = out.header.startAddress + out.tableLength / 512;
  const std::uint64_t highPage = out.header.startAddress + (out.tableLength + 511) / 512;

  std::uint64_t offset = kPayload + out.tableLength;
  std::uint64_t next = 0;  // the address the next picture must have
  for (std::uint64_t i = 0; i < count; ++i) {
    ImageEntryView e;
    e.index = i;
    if (i < table.files.size()) e.name = table.files[i].name;
    const std::uint64_t entryAt = kPayload + 2 + 3 * i;
    e.address = *file.be24(entryAt);
    e.fileOffset = offset;
    bool addressOk;
    std::string expected;  // where the record lies
    // The first NAND address may be either page, so the stored one is accepted if it matches any
    // of them and becomes the base for the rest.
    if (i == 0 && nand) {
      addressOk = false;
      for (std::uint64_t page = lowPage; page <= highPage; ++page) addressOk = addressOk || ((page & 0xFFFFFF) == e.address);
      expected = hex24(static_cast<std::uint32_t>(lowPage)) +
                 (highPage != lowPage ? " or " + hex24(static_cast<std::uint32_t>(highPage)) : "");
      next = e.address;
    } else {
      if (i == 0) next = firstSerial;
      // Every later picture must sit where the one before ended, counted in bytes, or on NAND in
      // whole 512-byte pages; only the low 24 bits are compared.
      addressOk = (next & 0xFFFFFF) == e.address;
      expected = hex24(static_cast<std::uint32_t>(next));
    }
    // A wrong address leaves the later offsets unknown, so reading stops after keeping this entry.
    if (!addressOk) {
      out.findings.problem(entryAt, "picture " + std::to_string(i) + " has address " + hex24(e.address) +
                                        "; its record lies at " + expected);
      out.images.push_back(std::move(e));
      return;
    }
    // A disagreement with the C source table is only reported; the file's address is kept and
    // reading goes on.
    if (const TablePos* text = i < table.positions.size() ? &table.positions[i] : nullptr;
        text == nullptr || text->index != i || text->address != e.address) {
      out.findings.problem(entryAt, "the address of picture " + std::to_string(i) + " (" + hex24(e.address) +
                                        ") differs from the table's FilePos line");
    }
    const bool ok = readRecord(file, offset, e, out.findings);
    out.images.push_back(e);
    if (!ok) return;
    offset += e.length;
    // E.g. a 700-byte record on NAND advances next by (700 + 511) / 512 = 2 pages.
    next += nand ? (e.length + 511) / 512 : e.length;
  }
  const bool uart = out.header.port == 0;
  std::uint64_t fill = 0;
  // The fill rounds the payload up to the port's block, e.g. 1500 payload bytes over UART take 548
  // bytes of fill to reach 2048; NAND over USB has none.
  if (uart || !nand) {
    const std::uint64_t block = uart ? 1024 : 64;
    fill = (block - (offset - kPayload) % block) % block;
  }
  // NAND sizes are checked here rather than in checkHeaderArea, since only the entries tell which
  // page they reach.
  if (nand && count > 0) checkNandSize(out.header, next, out.findings);
  checkPackageEnd(file.size(), offset, fill, bytes, out.findings);
}

std::vector<std::uint8_t> drawImageRecord(std::span<const std::uint8_t> record, int& width, int& height) {
  const imagegen::RecordView view = imagegen::readRecord(record);
  width = view.width;
  height = view.height;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> rgb(pixels * 3, 0);
  std::size_t at = 0;
  for (const imagegen::Run& run : view.runs) {
    const imagegen::Rgb8 colour = imagegen::previewColour(run.value);
    // Pixels are filled in run order; the at < pixels test stops runs that would write beyond the
    // buffer.
    for (int k = 0; k < run.length && at < pixels; ++k, ++at) {
      rgb[at * 3] = colour.red;
      rgb[at * 3 + 1] = colour.green;
      rgb[at * 3 + 2] = colour.blue;
    }
  }
  return rgb;
}

}  // namespace vantor::inspect
