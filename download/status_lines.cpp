/*
 * Turns a parsed download header, a local time and file sizes into the status-list lines and
 * message-box texts of the download engine. Each text with numbers goes through the local format
 * helper; cutShortMessage builds on cutShortReason, which takes the NAND page count from
 * leastWholePayload.
 */
#include "download/status_lines.h"

#include "download/slot_report.h"

#include <cstdint>
#include <cstdio>

namespace vantor::download {
namespace {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char text[256];
  // snprintf cuts any text longer than 255 characters and always ends it with a NUL, so the copy
  // into the std::string below stops there.
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

}  // namespace

std::array<std::string, 5> slotStatusLines(const format::DownloadHeader& header,
                                           const LocalTime& time) {
  std::array<std::string, 5> lines;
  lines[0] = header.port != 0 ? "-> port: USB" : "-> port: UART";

  // Read as a signed byte: 0x83 gives -125, which, like 0 or 4, matches no case.
  const auto kind = static_cast<std::int8_t>(header.flashKind);
  switch (kind) {
    case 1: lines[1] = "-> flash memory: e-flash"; break;
    case 2: lines[1] = "-> flash memory: Serial"; break;
    case 3: lines[1] = "-> flash memory: NAND"; break;
    default: lines[1] = lines[0]; break;  // no text of its own: the line before, again
  }

  std::uint32_t address = header.startAddress;
  // Page 0x40 shows as 0x8000; bits shifted past 32 are lost.
  if (kind == 3) address <<= 9;  // NAND addresses count 512-byte pages
  lines[2] = format("-> start address: 0x%08x", static_cast<unsigned>(address));
  lines[3] = format("-> file size: %ld bytes", static_cast<long>(header.size));
  lines[4] = format("-> Time : %d/%d/%d/%d/%d/%d ", time.year, time.month, time.day, time.hour,
                    time.minute, time.second);
  return lines;
}

std::string memoryAllocationFailLine(long long fileSize) {
  return format("[ERROR:Memory Allocation Fail:(%lld)]\n", fileSize);
}

std::string fileTooShortMessage(long long length) {
  return format("File too short!\n\nA download file holds a 1024-byte header area; this one has "
                "%lld bytes.",
                length);
}

std::string cutShortReason(const format::DownloadHeader& header, long long payloadOnDisk) {
  // Picks the verb by count: 1 gives "byte follows", 0 or 5120 give "bytes follow".
  const std::string onDisk = format("but only %lld %s its header area", payloadOnDisk,
                                    payloadOnDisk == 1 ? "byte follows" : "bytes follow");
  if (header.flashKind == static_cast<std::uint8_t>(format::FlashKind::NandFlash)) {
    // The page count comes from leastWholePayload: a size of 1000 counts (1000 + 511) / 512 = 2
    // pages.
    return format("its header's size %ld counts %lld NAND pages, %s, fewer than one for each page",
                  static_cast<long>(header.size), static_cast<long long>(format::leastWholePayload(header)),
                  onDisk.c_str());
  }
  return format("its header says %ld bytes, %s", static_cast<long>(header.size), onDisk.c_str());
}

std::string cutShortMessage(int slot, const std::string& path, const format::DownloadHeader& header,
                            long long payloadOnDisk) {
  return std::string(slotLabel(slot)) + ": " + path + " is cut short: " + cutShortReason(header, payloadOnDisk) +
         ".\n\nNothing of it was sent.";
}

}  // namespace vantor::download
