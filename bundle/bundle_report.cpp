/*
 * Turns a BundleCheck into indented terminal lines: manifestLines gives the manifest's heading,
 * the archive's size and digest, and two lines per slot, while verdictLines gives one line per
 * member problem or a single "sound" line. Both start a slot's lines with slotColumn, so file
 * names line up under each other.
 */
#include "bundle/bundle_report.h"

#include <cstdio>

#include "download/slot_table.h"

namespace vantor::bundle {
namespace {

// The label is left-aligned and padded to seven characters ("F/W" becomes "F/W" and four spaces);
// the 16-byte buffer cuts a label at 15 characters.
std::string slotColumn(int slot) {
  char text[16];
  std::snprintf(text, sizeof text, "%-7s", download::slotLabel(slot));
  return text;
}

}  // namespace

std::vector<std::string> manifestLines(const BundleCheck& check) {
  std::vector<std::string> lines;
  if (!check.manifest) return lines;
  const Manifest& m = *check.manifest;
  lines.push_back("   bundle \"" + m.label + "\", created " + m.created + ", format version " + std::to_string(m.formatVersion));
  // The archive line appears only once the archive was read whole, since its digest stays "" until
  // then.
  if (!check.sha256.empty()) lines.push_back("   archive: " + std::to_string(check.size) + " bytes, sha256 " + check.sha256);
  for (const ManifestSlot& s : m.slots) {
    char fields[96];
    std::snprintf(fields, sizeof fields, "port %u, flash kind %u, start address field 0x%08x", static_cast<unsigned>(s.port),
                  static_cast<unsigned>(s.flashKind), static_cast<unsigned>(s.startAddress));
    lines.push_back("   " + slotColumn(s.slot) + " " + s.file + "  " + std::to_string(s.size) + " bytes  " + fields);
    lines.push_back("           sha256 " + s.sha256);
  }
  return lines;
}

std::vector<std::string> verdictLines(const MemberCheck& member) {
  const std::string head = "   " + slotColumn(member.slot) + " " + member.file + ": ";
  const std::vector<std::string> problems = member.problems();
  // A member without a problem gets one line, "HEAD sound"; otherwise the same head starts every
  // problem's line.
  if (problems.empty()) return {head + "sound"};
  std::vector<std::string> lines;
  for (const std::string& p : problems) lines.push_back(head + p);
  return lines;
}

}  // namespace vantor::bundle
