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
//   payload less than its header's size holds (format::leastWholePayload): a message naming
//                                  the slot, the file and both sizes, slot skipped (checked
//                                  with the header, and again once the file is opened)
//   no device (flag read once per slot, after its five lines)
//                                  "USB disconnect!\n\nCheck USB!", button enabled, command ends
//   pipe cannot be opened          "Can't open USB device.\n" (caption "Error"), slot skipped
//   file unreadable the second time   slot's transfer dropped, no message
//   no buffer for the file         "[ERROR:Memory Allocation Fail:(size)]\n" logged, dropped
//   preamble fails every try       payload still sent
//   a chunk fails every try        slot's transfer ends, next slot goes on
//   the file changes while sent    slot's transfer ends (or is reported at its end)
//   the panel asks to stop         the transfer ends at the next chunk boundary; later slots
//                                  are not sent
//
// The file is read in pieces while it is sent (StreamedFile), so memory does not grow with it.
// A write counts only when the device took it (UsbPipe::write); a write that fails is tried
// again, the same bytes, under the retry rule. After each slot that got as far as its five
// lines, the panel is told how it ended (DownloadPanel::slotEnded).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "download/download_panel.h"
#include "download/slot_file.h"
#include "download/slot_source.h"
#include "download/usb_library.h"
#include "download/usb_transport.h"

namespace vantor::download {

inline constexpr std::size_t kChunkSize = 2048;
inline constexpr int kRetryBudget = 3001;     // retries after a failed first try
inline constexpr int kPreamblePauseMs = 5;    // pause before each retry of the preamble
inline constexpr int kChunkPauseMs = 1;       // pause before each retry of a payload chunk
inline constexpr long kProgressScale = 100;

struct DownloadResult {
  std::array<SlotOutcome, kSlotCount> slots{SlotOutcome::Unused, SlotOutcome::Unused,
                                            SlotOutcome::Unused, SlotOutcome::Unused};
  std::array<SlotReport, kSlotCount> reports{};
  bool anyFailed() const;
};

class DownloadEngine {
 public:
  DownloadEngine(DownloadPanel& panel, UsbTransport& transport);

  // The Download command (OnDownload): all four slots, as described above.
  DownloadResult run();

  // The largest piece of a file held in memory at once (default StreamedFile::kWindow).
  void setWindowSize(std::size_t bytes) { windowSize_ = bytes; }

  // Reads each used slot from `source` (a bundle's members) instead of the file at the panel's
  // slot path; the path then only names it. Null: the files. The source outlives run().
  void setSlotSource(SlotSource* source) { source_ = source; }

  // One write under the retry rule: after a failed try, up to 3002 times pause, then give up
  // if 3001 retries have been made, else try again. So at most 3002 tries and, when none
  // succeeds, 3002 pauses. A pipe that has died has nothing to retry: the write fails at once,
  // without a pause.
  // `meanwhile` runs during each try, while the device takes the bytes.
  bool writeWithRetry(UsbPipe& pipe, const std::uint8_t* data, std::size_t size, int pauseMs,
                      const std::function<void()>& meanwhile = [] {});

 private:
  // Header check and the five lines; false when the slot is skipped (outcome set). `header`
  // receives the record that passed.
  bool checkAndLog(int slot, SlotReport& report, format::DownloadHeader& header);
  // A file of `fileSize` bytes with too little payload for its header (see
  // format::leastWholePayload): said to the operator, the slot's outcome set; true then.
  bool refusedAsCutShort(int slot, const format::DownloadHeader& header, long long fileSize, SlotReport& report);
  void transfer(int slot, const format::DownloadHeader& header, SlotReport& report);
  void sendPayload(UsbPipe& pipe, StreamedFile& file, int slot, SlotReport& report);

  DownloadPanel& panel_;
  UsbTransport& transport_;
  std::size_t windowSize_ = StreamedFile::kWindow;
  SlotSource* source_ = nullptr;
  char pipeName_[kPipeNameSize] = {};  // "PIPE00", writable as the library takes it
};

}  // namespace vantor::download
