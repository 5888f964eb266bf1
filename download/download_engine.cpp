/*
 * Sends the chosen files to the device slot by slot. run walks the slots; checkAndLog reads and
 * checks each record's header; transfer opens the USB pipe and the file and sends the preamble;
 * sendPayload streams the payload in chunks and keeps a SHA-256 of what the device took. Each step
 * writes its result into the slot's SlotReport, which the panel learns of through slotEnded, and
 * finished copies every outcome into result.slots for anyFailed. A stop request, a missing device
 * or a stopped slot marks the chosen slots still waiting as NotReached.
 */
#include "download/download_engine.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/sha256.h"
#include "download/status_lines.h"

namespace vantor::download {

bool DownloadResult::anyFailed() const {
  return std::any_of(slots.begin(), slots.end(), isFailure);
}

DownloadEngine::DownloadEngine(DownloadPanel& panel, UsbTransport& transport)
    : panel_(panel), transport_(transport) {
  // Copies at most one byte fewer than the buffer holds, so the name never fills the last byte.
  std::strncpy(pipeName_, kOutputPipeName, sizeof pipeName_ - 1);
}

DownloadResult DownloadEngine::run() {
  DownloadResult result;
  panel_.postDownloadButton(false);
  panel_.enableDownloadButton(false);
  // Every progress bar is reset to 0..kProgressScale before any slot starts.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    panel_.setProgressRange(slot, 0, static_cast<int>(kProgressScale));
    panel_.setProgressPos(slot, 0);
  }

  // The slots after `slot` that were chosen but will not be sent.
  auto notReached = [&](int slot) {
    for (int later = slot + 1; later < kSlotCount; ++later) {
      // Slots without a chosen file are left Unused and get no slotEnded.
      if (panel_.slotPath(later).empty()) continue;
      SlotReport& report = result.reports[static_cast<std::size_t>(later)];
      report.outcome = SlotOutcome::NotReached;
      panel_.slotEnded(later, report);
    }
  };

  auto finished = [&result] {
    for (std::size_t s = 0; s < result.slots.size(); ++s) result.slots[s] = result.reports[s].outcome;
    return result;
  };

  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (panel_.stopRequested()) {
      // Passing slot - 1 marks this slot and every chosen slot after it.
      notReached(slot - 1);
      break;
    }
    SlotReport& report = result.reports[static_cast<std::size_t>(slot)];
    panel_.slotStarted(slot);
    format::DownloadHeader header;
    const bool ready = checkAndLog(slot, report, header);
    // The device is checked only for a slot that passed its checks; if the device is absent the
    // run ends at once, with the button enabled but not posted.
    if (ready && !panel_.usbPresent()) {
      panel_.messageBox(kMsgUsbDisconnect);
      panel_.enableDownloadButton(true);
      report.outcome = SlotOutcome::NoDevice;
      panel_.slotEnded(slot, report);
      notReached(slot);
      return finished();
    }
    if (ready) transfer(slot, header, report);
    // A slot with no file chosen gets no slotEnded call.
    if (report.outcome != SlotOutcome::Unused) panel_.slotEnded(slot, report);
    if (report.outcome == SlotOutcome::Stopped) {
      notReached(slot);
      break;
    }
  }

  panel_.enableDownloadButton(true);
  panel_.postDownloadButton(true);
  return finished();
}

bool DownloadEngine::checkAndLog(int slot, SlotReport& report, format::DownloadHeader& header) {
  SlotOutcome& outcome = report.outcome;
  const std::string path = panel_.slotPath(slot);
  // A set source_ is read instead of the path, but only for a slot that has a path.
  const RecordRead record = source_ != nullptr && !path.empty() ? readRecord(*source_, slot) : readRecord(path);
  if (!record.opened) {
    outcome = path.empty() ? SlotOutcome::Unused : SlotOutcome::NotOpened;
    report.reason = record.error.reason();
    return false;
  }
  switch (record.parsed.status) {
    case format::ParseStatus::TooShort:
      panel_.messageBox(kMsgFileReadError);
      outcome = SlotOutcome::FileReadError;
      report.reason = record.error.reason();  // empty: the file is that short
      return false;
    case format::ParseStatus::NotDownloadFile:
      panel_.messageBox(kMsgNoHeader);
      outcome = SlotOutcome::NoHeader;
      return false;
    case format::ParseStatus::Ok:
      break;
  }
  // A header that parses is still refused when the file is smaller than the whole header area.
  if (record.fileSize < static_cast<long long>(format::kHeaderAreaSize)) {
    panel_.messageBox(fileTooShortMessage(record.fileSize));
    outcome = SlotOutcome::TooShort;
    return false;
  }
  header = record.parsed.header;
  if (refusedAsCutShort(slot, header, record.fileSize, report)) return false;
  for (const std::string& line : slotStatusLines(record.parsed.header, panel_.localTime())) {
    panel_.appendStatusLine(line);
  }
  return true;
}

namespace {

SlotOutcome outcomeOf(StreamedFile::Status status) {
  switch (status) {
    case StreamedFile::Status::Ok: return SlotOutcome::Sent;
    case StreamedFile::Status::NoMemory: return SlotOutcome::NoMemory;
    case StreamedFile::Status::Changed: return SlotOutcome::FileChanged;
    case StreamedFile::Status::CannotOpen:
    case StreamedFile::Status::ReadError: break;
  }
  return SlotOutcome::FileUnreadable;
}

}  // namespace

bool DownloadEngine::refusedAsCutShort(int slot, const format::DownloadHeader& header, long long fileSize,
                                       SlotReport& report) {
  // The payload is what lies after the header area: a file 10 bytes past it, where
  // leastWholePayload gives 16, is refused as cut short.
  const long long payload = fileSize - static_cast<long long>(format::kHeaderAreaSize);
  if (payload >= format::leastWholePayload(header)) return false;
  panel_.messageBox(cutShortMessage(slot, panel_.slotPath(slot), header, payload));
  report.outcome = SlotOutcome::CutShort;
  report.reason = cutShortReason(header, payload);
  return true;
}

void DownloadEngine::transfer(int slot, const format::DownloadHeader& header, SlotReport& report) {
  // The pipe is opened before the file, so a missing transport is reported ahead of any problem
  // with the file.
  std::unique_ptr<UsbPipe> pipe = transport_.openFile(pipeName_);
  if (!pipe) {
    panel_.errorBox(kMsgCannotOpenUsb);
    report.outcome = SlotOutcome::PipeNotOpened;
    report.reason = transport_.openFailure();
    return;
  }

  StreamedFile file;
  const StreamedFile::Status opened = source_ != nullptr ? file.open(*source_, slot, windowSize_)
                                                         : file.open(panel_.slotPath(slot), windowSize_);
  if (opened != StreamedFile::Status::Ok) {
    if (opened == StreamedFile::Status::NoMemory) {
      panel_.appendStatusLine(memoryAllocationFailLine(static_cast<long long>(file.windowSize())));
    }
    report.outcome = outcomeOf(opened);
    report.reason = file.error().reason();
    return;
  }
  // The size is checked again on the opened file, since it may differ from what checkAndLog
  // measured.
  if (file.size() < static_cast<long long>(format::kHeaderAreaSize)) {  // it shrank since the check
    pipe.reset();  // closed before the operator is asked to look
    panel_.messageBox(fileTooShortMessage(file.size()));
    report.outcome = SlotOutcome::TooShort;
    return;
  }
  if (file.size() - static_cast<long long>(format::kHeaderAreaSize) < format::leastWholePayload(header)) {
    pipe.reset();  // cut short since the check; closed before the operator is asked to look
    refusedAsCutShort(slot, header, file.size(), report);
    return;
  }
  report.payload = file.size() - static_cast<long long>(format::kHeaderAreaSize);

  StreamedFile::Status read = StreamedFile::Status::Ok;
  const std::uint8_t* preamble = file.bytesAt(0, format::kPreambleSize, read);
  if (preamble == nullptr) {
    report.outcome = outcomeOf(read);
    if (read == StreamedFile::Status::ReadError) report.reason = file.error().reason();
    return;
  }
  // A failed preamble does not stop the payload; the failure is kept aside and turns a Sent
  // outcome into PreambleFailed only at the end, after the change check.
  bool preambleSent = writeWithRetry(*pipe, preamble, format::kPreambleSize, kPreamblePauseMs);
  std::string preambleFailure = preambleSent ? std::string() : pipe->lastFailure();

  sendPayload(*pipe, file, slot, report);
  pipe.reset();  // every write was answered: nothing is in flight at the close

  if (report.outcome == SlotOutcome::Sent) {
    // A file that changed while it was sent may have gone out half old and half new.
    const StreamedFile::Status after = file.checkUnchanged();
    // A change found after sending overrides Sent, so a file altered during the send is not
    // reported as sent.
    if (after != StreamedFile::Status::Ok) report.outcome = outcomeOf(after);
    if (after == StreamedFile::Status::ReadError) report.reason = file.error().reason();
  }
  if (report.outcome == SlotOutcome::Sent && !preambleSent) {
    report.outcome = SlotOutcome::PreambleFailed;
    report.reason = preambleFailure;
  }
}

void DownloadEngine::sendPayload(UsbPipe& pipe, StreamedFile& file, int slot, SlotReport& report) {
  const long long payload = report.payload;
  long long step = payload / kProgressScale;
  // step is at least 1, so a payload smaller than kProgressScale does not divide by zero; progress
  // is then the byte count.
  if (step == 0) step = 1;
  common::Sha256 digest;  // of what the device took
  auto end = [&](SlotOutcome outcome, std::string reason = {}) {
    report.outcome = outcome;
    report.reason = std::move(reason);
    report.sha256 = digest.finishHex();
  };
  // The body runs once before the test, so an empty payload still makes one pass with n at zero.
  do {
    if (panel_.stopRequested()) return end(SlotOutcome::Stopped);
    const auto n = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(kChunkSize), payload - report.sent));
    StreamedFile::Status read = StreamedFile::Status::Ok;
    const std::uint8_t* chunk = file.bytesAt(static_cast<long long>(format::kHeaderAreaSize) + report.sent, n, read);
    if (chunk == nullptr) return end(outcomeOf(read), read == StreamedFile::Status::ReadError ? file.error().reason() : "");
    // The chunk is hashed while the device takes it; the digest counts it only once it is taken.
    std::optional<common::Sha256> withChunk;
    // The hook copies the digest and adds the chunk to the copy, leaving digest itself untouched
    // until the write succeeds.
    const auto hash = [&] {
      if (withChunk) return;  // once, however many tries the chunk takes
      withChunk = digest;
      withChunk->update(chunk, n);
    };
    if (!writeWithRetry(pipe, chunk, n, kChunkPauseMs, hash)) return end(SlotOutcome::PayloadFailed, pipe.lastFailure());
    hash();  // for a transport that took the chunk without running the hook; else nothing
    // Only a chunk the device took enters digest; a failed write leaves the hash of the chunks
    // sent before it, which end() reports.
    digest = *withChunk;
    report.sent += static_cast<long long>(n);
    panel_.slotProgress(slot, static_cast<long>(report.sent / step));
  } while (report.sent < payload);
  end(SlotOutcome::Sent);
}

bool DownloadEngine::writeWithRetry(UsbPipe& pipe, const std::uint8_t* data, std::size_t size, int pauseMs,
                                    const std::function<void()>& meanwhile) {
  if (pipe.write(data, size, meanwhile)) return true;
  int retries = 0;
  // With a budget of 2, a failed first write is followed by pause, retry, pause, retry and a last
  // pause before false: three writes in all. A dead pipe ends the loop without further pauses.
  for (int round = 0; round < kRetryBudget + 1 && !pipe.dead(); ++round) {
    panel_.pause(pauseMs);
    if (retries == kRetryBudget) return false;
    ++retries;
    if (pipe.write(data, size, meanwhile)) return true;
  }
  return false;
}

}  // namespace vantor::download
