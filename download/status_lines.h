// The texts the download engine writes into the panel's status list and its message boxes.
#pragma once

#include <array>
#include <string>

#include "download/download_panel.h"
#include "format/download_header.h"

namespace vantor::download {

inline constexpr const char* kMsgFileReadError = "File read error!";
inline constexpr const char* kMsgNoHeader = "No HDR file!";
inline constexpr const char* kMsgUsbDisconnect = "USB disconnect!\n\nCheck USB!";
inline constexpr const char* kMsgCannotOpenUsb = "Can't open USB device.\n";  // caption "Error"

// The five lines logged for a slot whose header passed the check:
//   "-> port: USB" / "-> port: UART"            (byte 1 non-zero / zero)
//   "-> flash memory: e-flash|Serial|NAND"     (byte 2 as a signed byte: 1, 2, 3; any other
//                                               value repeats the line before)
//   "-> start address: 0x%08x"                 (NAND: pages, shown times 512 in 32 bits)
//   "-> file size: %ld bytes"                  (the record's signed size)
//   "-> Time : %d/%d/%d/%d/%d/%d "             (year/month/day/hour/minute/second)
std::array<std::string, 5> slotStatusLines(const format::DownloadHeader& header,
                                           const LocalTime& time);

// "[ERROR:Memory Allocation Fail:(<file size>)]\n", logged when no buffer of the file's size
// can be had.
std::string memoryAllocationFailLine(long long fileSize);

// Shown (as a default message box) for a file shorter than its 1024-byte header area, whose
// slot is then skipped.
std::string fileTooShortMessage(long long length);

// Why a file whose payload on disk is less than a whole file with its header holds (see
// format::leastWholePayload) cannot be sent: "its header says 307200 bytes, but only 5120
// follow its header area", or for NAND the pages its size field counts.
std::string cutShortReason(const format::DownloadHeader& header, long long payloadOnDisk);

// Shown (as a default message box) for such a file, whose slot is then skipped: the slot, the
// file and both sizes.
std::string cutShortMessage(int slot, const std::string& path, const format::DownloadHeader& header,
                            long long payloadOnDisk);

}  // namespace vantor::download
