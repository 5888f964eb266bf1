// How a slot of a download ended, and the one line that says so to the operator.
#pragma once

#include <string>

#include "download/slot_table.h"

namespace vantor::download {

// What became of a slot in one run.
enum class SlotOutcome {
  Unused,          // empty path
  NotOpened,       // a path that could not be opened (no message)
  FileReadError,   // "File read error!": fewer than 15 bytes, no header record
  NoHeader,        // "No HDR file!"
  NoDevice,        // "USB disconnect!": this slot and those after it were not sent
  NotReached,      // the command ended at an earlier slot
  PipeNotOpened,   // "Can't open USB device."
  FileUnreadable,  // the file could not be opened or read for the transfer
  NoMemory,        // no memory for the window the file is read through
  TooShort,        // shorter than the 1024-byte header area
  CutShort,        // its payload is less than a whole file with its header holds
  PreambleFailed,  // the payload went out but the 20-byte preamble did not
  PayloadFailed,   // a chunk failed every try; the transfer ended there
  FileChanged,     // the file changed while it was sent
  Stopped,         // the panel asked to stop; the transfer ended at a chunk boundary
  Sent,            // preamble and whole payload written
};

// True for every outcome other than Unused and Sent.
bool isFailure(SlotOutcome outcome);

// How one slot ended, and what the device took of it.
struct SlotReport {
  SlotOutcome outcome = SlotOutcome::Unused;
  long long payload = -1;  // payload bytes of the file (-1: the transfer did not begin)
  long long sent = 0;      // payload bytes the device took
  std::string reason;      // why it ended early, as the pipe or the file says
  std::string sha256;      // of the payload bytes the device took, lower-case hex
};

// The line that says how a slot ended, beginning with its label; empty for an unused slot. A
// failure names the file:
//   "F/W: 40000 bytes sent"                      ("..., sha256 <hex>" with the digest)
//   "GPS DB: stopped at 29 % (4096 of 14000 bytes of db.hdr sent), device unplugged"
//   "Voice: vo.hdr not sent, it is not a download file"
// A file that could no longer be read once its transfer began says what the device holds, as
// every other failure after the first chunk does ("stopped at ..., it cannot be read: ...").
std::string slotResultLine(int slot, const SlotReport& report, const std::string& path, bool withDigest = false);

}  // namespace vantor::download
