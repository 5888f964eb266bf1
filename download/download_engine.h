// The download engine: the Download command of the main panel.
//
// For each slot in order (F/W, GPS DB, Voice, Font) it checks the file's header record, logs
// five lines about it, and streams the file to the device through the output pipe "PIPE00",
// opened afresh for each file: first bytes 0..19 in one 20-byte write, then everything from
// byte 1024 on in writes of 2048 bytes (one write of 0 bytes when there is no payload), with a
// progress report after each write. A failed write is retried (see writeWithRetry). The engine
// runs to completion in the caller's thread and talks to its panel only through DownloadPanel.
//
//   file missing or path empty     slot skipped, no message
//   fewer than 15 bytes            "File read error!", slot skipped
//   first byte not '$'             "No HDR file!", slot skipped
//   shorter than 1024 bytes        a "File too short!" message, slot skipped (checked with the
//                                  header, and again once the file is read)
//   no device (flag read once per slot, after its five lines)
//                                  "USB disconnect!\n\nCheck USB!", button enabled, command ends
//   pipe cannot be opened          "Can't open USB device.\n" (caption "Error"), slot skipped
//   file unreadable the second time   slot's transfer dropped, no message
//   no buffer of the file's size   "[ERROR:Memory Allocation Fail:(size)]\n" logged, dropped
//   preamble fails every try       payload still sent
//   a chunk fails every try        slot's transfer ends, next slot goes on
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "download/download_panel.h"
#include "download/usb_library.h"
#include "download/usb_transport.h"

namespace vantor::download {

inline constexpr std::size_t kChunkSize = 2048;
inline constexpr int kRetryBudget = 3001;     // retries after a failed first try
inline constexpr int kPreamblePauseMs = 5;    // pause before each retry of the preamble
inline constexpr int kChunkPauseMs = 1;       // pause before each retry of a payload chunk
inline constexpr long kProgressScale = 100;

// What became of a slot in one run; the panel shows none of it, the command line does.
enum class SlotOutcome {
  Unused,          // empty path
  NotOpened,       // a path that could not be opened (no message)
  FileReadError,   // "File read error!"
  NoHeader,        // "No HDR file!"
  NoDevice,        // "USB disconnect!": this slot and those after it were not sent
  NotReached,      // the command ended at an earlier slot
  PipeNotOpened,   // "Can't open USB device."
  FileUnreadable,  // the file could not be opened or read whole for the transfer
  NoMemory,        // no buffer of the file's size
  TooShort,        // shorter than the 1024-byte header area
  PreambleFailed,  // the payload went out but the 20-byte preamble did not
  PayloadFailed,   // a chunk failed every try; the transfer ended there
  Sent,            // preamble and whole payload written
};

// True for every outcome other than Unused and Sent.
bool isFailure(SlotOutcome outcome);

struct DownloadResult {
  std::array<SlotOutcome, kSlotCount> slots{SlotOutcome::Unused, SlotOutcome::Unused,
                                            SlotOutcome::Unused, SlotOutcome::Unused};
  bool anyFailed() const;
};

class DownloadEngine {
 public:
  DownloadEngine(DownloadPanel& panel, UsbTransport& transport);

  // The Download command (OnDownload): all four slots, as described above.
  DownloadResult run();

  // One write under the retry rule: after a failed try, up to 3002 times pause, then give up
  // if 3001 retries have been made, else try again. So at most 3002 tries and, when none
  // succeeds, 3002 pauses.
  bool writeWithRetry(UsbPipe& pipe, const std::uint8_t* data, std::size_t size, int pauseMs);

 private:
  // Header check and the five lines; false when the slot is skipped (outcome set).
  bool checkAndLog(int slot, SlotOutcome& outcome);
  SlotOutcome transfer(int slot);

  DownloadPanel& panel_;
  UsbTransport& transport_;
  char pipeName_[kPipeNameSize] = {};  // "PIPE00", writable as the library takes it
};

}  // namespace vantor::download
