/*
 * Turns an Inspection into lines for the terminal. First come the header lines and sizes, when the
 * header was read. Next comes a note when no C table was found for a file long enough to hold a
 * payload, then the table errors. After that is a voice or an image table with one row per entry,
 * then the findings. The list ends with a closing verdict when no finding is a problem.
 */
#include "inspect/report_text.h"

#include <cstdio>

namespace vantor::inspect {
namespace {

// snprintf writes into a fixed 512-byte buffer, so a longer line is cut to 511 characters but
// stays terminated.
std::string format(const char* pattern, auto... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return buffer;
}

using ull = unsigned long long;

}  // namespace

std::vector<std::string> reportLines(const Inspection& in, const std::string& tableName,
                                     const std::vector<std::string>& tableErrors) {
  std::vector<std::string> lines;
  if (in.headerRead) {
    lines.insert(lines.end(), in.headerLines.begin(), in.headerLines.end());
    // A nonzero port reports 64-byte blocks, and port 0 reports 1024-byte blocks.
    lines.push_back(format("   block count: %ld (blocks of %d bytes)", static_cast<long>(in.header.blockCount),
                           in.header.port != 0 ? 64 : 1024));
    lines.push_back(format("   payload on disk: %llu bytes", static_cast<ull>(in.payloadOnDisk)));
  }
  // The note needs the header read, a file at least as long as the header area, and an empty
  // tableName.
  if (in.headerRead && in.fileSize >= format::kHeaderAreaSize && tableName.empty()) {
    lines.push_back("   no C source table beside it: the payload's entries are not listed");
  }
  for (const std::string& e : tableErrors) lines.push_back("   table " + tableName + ": " + e);

  if (in.kind == PackageKind::Voice) {
    lines.push_back(format("   voice data package, table %s: %zu files, position table %llu bytes%s",
                           tableName.c_str(), in.voices.size(), static_cast<ull>(in.tableLength),
                           in.rateBitsEntries ? ", with rate and bits entries" : ""));
    // Only when flashKind is 3 is the note about whole 512-byte sectors added.
    if (in.header.flashKind == 3) lines.push_back("   NAND: each stream is read in whole 512-byte sectors, zero fill included");
    lines.push_back(format("   %5s  %-24s %-8s %8s %10s %8s %6s %4s", "#", "name", "address", "size",
                           "offset", "length", "rate", "bits"));
    for (const VoiceEntryView& e : in.voices) {
      // An empty entry shows dashes for address, size and offset and a length of 0, but still
      // prints its rate and bits.
      if (e.empty) {
        lines.push_back(format("   %5zu  %-24s %-8s %8s %10s %8s %6lld %4d", e.index, e.name.c_str(), "-", "-", "-",
                               "0", e.rate, e.bits));
      } else {
        lines.push_back(format("   %5zu  %-24s 0x%06x %8u %10llu %8llu %6lld %4d", e.index, e.name.c_str(),
                               static_cast<unsigned>(e.address), static_cast<unsigned>(e.size),
                               static_cast<ull>(e.fileOffset), static_cast<ull>(e.length), e.rate, e.bits));
      }
    }
  } else if (in.kind == PackageKind::Image) {
    lines.push_back(format("   image data package, table %s: %zu pictures, position table %llu bytes",
                           tableName.c_str(), in.images.size(), static_cast<ull>(in.tableLength)));
    lines.push_back(format("   %5s  %-8s %10s %8s %9s %6s  %s", "#", "address", "offset", "length", "size", "runs",
                           "picture"));
    for (const ImageEntryView& e : in.images) {
      // The size is formatted first so that a value such as "320x240" fills one 9-wide column.
      const std::string size = format("%dx%d", e.width, e.height);
      lines.push_back(format("   %5zu  0x%06x %10llu %8llu %9s %6d  %s", e.index, static_cast<unsigned>(e.address),
                             static_cast<ull>(e.fileOffset), static_cast<ull>(e.length), size.c_str(), e.runs,
                             e.name.c_str()));
    }
  }
  // Findings appear in list order, without the three-space indent of the other lines.
  for (const Finding& f : in.findings.list()) {
    lines.push_back(format("%s at offset %llu: %s", f.severity == Severity::Problem ? "problem" : "note",
                           static_cast<ull>(f.offset), f.text.c_str()));
  }
  // Notes alone do not suppress the verdict; only a finding that is a problem does.
  if (!in.findings.anyProblem()) lines.push_back("   the file holds what its header claims");
  return lines;
}

}  // namespace vantor::inspect
