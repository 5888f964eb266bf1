#include "download/download_engine.h"

#include <algorithm>
#include <cstring>

#include "download/slot_file.h"
#include "download/status_lines.h"

namespace vantor::download {

bool isFailure(SlotOutcome outcome) {
  return outcome != SlotOutcome::Unused && outcome != SlotOutcome::Sent;
}

bool DownloadResult::anyFailed() const {
  return std::any_of(slots.begin(), slots.end(), isFailure);
}

DownloadEngine::DownloadEngine(DownloadPanel& panel, UsbTransport& transport)
    : panel_(panel), transport_(transport) {
  std::strncpy(pipeName_, kOutputPipeName, sizeof pipeName_ - 1);
}

DownloadResult DownloadEngine::run() {
  DownloadResult result;
  panel_.postPanelUpdate(kUpdateDownloadButton, 0);
  panel_.enableDownloadButton(false);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    panel_.setProgressRange(slot, 0, static_cast<int>(kProgressScale));
    panel_.setProgressPos(slot, 0);
  }

  for (int slot = 0; slot < kSlotCount; ++slot) {
    SlotOutcome& outcome = result.slots[static_cast<std::size_t>(slot)];
    if (!checkAndLog(slot, outcome)) continue;
    if (!panel_.usbPresent()) {
      panel_.messageBox(kMsgUsbDisconnect);
      panel_.enableDownloadButton(true);
      outcome = SlotOutcome::NoDevice;
      for (int later = slot + 1; later < kSlotCount; ++later) {
        if (!panel_.slotPath(later).empty()) {
          result.slots[static_cast<std::size_t>(later)] = SlotOutcome::NotReached;
        }
      }
      return result;
    }
    outcome = transfer(slot);
  }

  panel_.enableDownloadButton(true);
  panel_.postPanelUpdate(kUpdateDownloadButton, 1);
  return result;
}

bool DownloadEngine::checkAndLog(int slot, SlotOutcome& outcome) {
  const std::string path = panel_.slotPath(slot);
  const RecordRead record = readRecord(path);
  if (!record.opened) {
    outcome = path.empty() ? SlotOutcome::Unused : SlotOutcome::NotOpened;
    return false;
  }
  switch (record.parsed.status) {
    case format::ParseStatus::TooShort:
      panel_.messageBox(kMsgFileReadError);
      outcome = SlotOutcome::FileReadError;
      return false;
    case format::ParseStatus::NotDownloadFile:
      panel_.messageBox(kMsgNoHeader);
      outcome = SlotOutcome::NoHeader;
      return false;
    case format::ParseStatus::Ok:
      break;
  }
  if (record.fileSize < static_cast<long long>(format::kHeaderAreaSize)) {
    panel_.messageBox(fileTooShortMessage(record.fileSize));
    outcome = SlotOutcome::TooShort;
    return false;
  }
  for (const std::string& line : slotStatusLines(record.parsed.header, panel_.localTime())) {
    panel_.appendStatusLine(line);
  }
  return true;
}

SlotOutcome DownloadEngine::transfer(int slot) {
  std::unique_ptr<UsbPipe> pipe = transport_.openFile(pipeName_);
  if (!pipe) {
    panel_.errorBox(kMsgCannotOpenUsb);
    return SlotOutcome::PipeNotOpened;
  }

  WholeFile file = readWholeFile(panel_.slotPath(slot));
  switch (file.status) {
    case WholeFile::Status::Ok:
      break;
    case WholeFile::Status::NoMemory:
      panel_.appendStatusLine(memoryAllocationFailLine(file.fileSize));
      return SlotOutcome::NoMemory;
    case WholeFile::Status::CannotOpen:
    case WholeFile::Status::ReadError:
      return SlotOutcome::FileUnreadable;
  }
  if (file.length < format::kHeaderAreaSize) {  // it shrank since the check
    pipe.reset();  // closed before the operator is asked to look
    file.bytes.reset();
    panel_.messageBox(fileTooShortMessage(static_cast<long long>(file.length)));
    return SlotOutcome::TooShort;
  }

  const std::uint8_t* bytes = file.bytes.data();
  const long long payload = static_cast<long long>(file.length - format::kHeaderAreaSize);
  long long step = payload / kProgressScale;
  if (step == 0) step = 1;

  const bool preambleSent = writeWithRetry(*pipe, bytes, format::kPreambleSize, kPreamblePauseMs);

  const std::uint8_t* payloadBytes = bytes + format::kHeaderAreaSize;
  const int code = progressCode(slot);
  long long sent = 0;
  do {
    const auto n = static_cast<std::size_t>(
        std::min<long long>(static_cast<long long>(kChunkSize), payload - sent));
    if (!writeWithRetry(*pipe, payloadBytes + sent, n, kChunkPauseMs)) {
      return SlotOutcome::PayloadFailed;
    }
    sent += static_cast<long long>(n);
    panel_.sendPanelUpdate(code, static_cast<long>(sent / step));
  } while (sent < payload);

  return preambleSent ? SlotOutcome::Sent : SlotOutcome::PreambleFailed;
}

bool DownloadEngine::writeWithRetry(UsbPipe& pipe, const std::uint8_t* data, std::size_t size,
                                    int pauseMs) {
  if (pipe.write(data, size)) return true;
  int retries = 0;
  for (int round = 0; round < kRetryBudget + 1; ++round) {
    panel_.pause(pauseMs);
    if (retries == kRetryBudget) return false;
    ++retries;
    if (pipe.write(data, size)) return true;
  }
  return false;
}

}  // namespace vantor::download
