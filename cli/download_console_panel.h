// The download engine's panel on a terminal: status lines and the line that says how each slot
// ended on standard output; the texts of message boxes, and a note naming slot and file for a
// slot that failed, on standard error; a progress bar per slot on standard error when that is
// a terminal. With --progress=json, messages carry their slot and each slot ends with a result
// event instead of the note.
#pragma once

#include <array>
#include <atomic>
#include <cstdio>
#include <string>

#include "cli/progress_json.h"
#include "cli/terminal_progress.h"
#include "download/download_panel.h"
#include "download/station/device_record.h"

namespace vantor::cli {

class DownloadConsolePanel : public download::DownloadPanel {
 public:
  // `present`: the presence flag, as one probe of the device gave it at the start.
  // `json`: with --progress=json, messages, progress and results go there as JSON lines.
  // `stop`: set by Ctrl-C or SIGTERM (common::StopSignals); the transfer then ends at the next
  // chunk boundary.
  DownloadConsolePanel(std::array<std::string, download::kSlotCount> paths, bool present,
                       std::FILE* out = stdout, std::FILE* err = stderr, JsonProgress* json = nullptr,
                       const std::atomic<int>* stop = nullptr);

  std::string slotPath(int slot) const override;
  void appendStatusLine(const std::string& line) override;
  void messageBox(const std::string& text) override;
  void errorBox(const std::string& text) override;
  void enableDownloadButton(bool) override {}
  void setProgressRange(int slot, int lower, int upper) override;
  void setProgressPos(int, int) override {}
  void postDownloadButton(bool) override {}
  void slotProgress(int slot, long position) override;
  bool usbPresent() const override { return present_; }
  void slotStarted(int slot) override { slot_ = slot; }
  bool stopRequested() const override { return stop_ != nullptr && stop_->load() != 0; }
  void slotEnded(int slot, const download::SlotReport& report) override;

  // Writes a note of the command line itself to standard error.
  void note(const std::string& text);
  // No progress bar (--quiet).
  void hideProgress() { bar_.hide(); }

  // The slots are a release bundle's members: says which release (a line on standard output, or
  // a "bundle" event), and each slot's result event names it too.
  void announceRelease(const download::station::ReleaseBundle& release);

 private:
  std::string slotName() const;  // the label of the slot at work, or empty

  std::array<std::string, download::kSlotCount> paths_;
  bool present_;
  std::FILE* out_;
  std::FILE* err_;
  JsonProgress* json_;
  const std::atomic<int>* stop_;
  download::station::ReleaseBundle release_;
  TerminalProgress bar_;
  void sayResult(int slot, const download::SlotReport& report);
  int slot_ = -1;
  std::array<int, download::kSlotCount> upper_{100, 100, 100, 100};
};

}  // namespace vantor::cli
