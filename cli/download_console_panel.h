// The download engine's panel on a terminal: status lines on standard output, the texts of
// message boxes on standard error, and a progress bar per slot on standard output when that is
// a terminal.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "cli/progress_json.h"
#include "download/download_panel.h"

namespace vantor::cli {

class DownloadConsolePanel : public download::DownloadPanel {
 public:
  // `present`: the presence flag, as one probe of the device gave it at the start.
  // `json`: with --progress=json, messages and progress go there as JSON lines, and no bars.
  DownloadConsolePanel(std::array<std::string, download::kSlotCount> paths, bool present,
                       std::FILE* out = stdout, std::FILE* err = stderr, JsonProgress* json = nullptr);
  ~DownloadConsolePanel() override;

  std::string slotPath(int slot) const override;
  void appendStatusLine(const std::string& line) override;
  void messageBox(const std::string& text) override;
  void errorBox(const std::string& text) override;
  void enableDownloadButton(bool) override {}
  void setProgressRange(int slot, int lower, int upper) override;
  void setProgressPos(int slot, int position) override;
  void postPanelUpdate(int, long) override {}
  void sendPanelUpdate(int code, long value) override;
  bool usbPresent() const override { return present_; }
  // How the slot ended: a line on standard output when it was sent, a note on standard error
  // naming the slot, the file and the reason otherwise.
  void slotEnded(int slot, const download::SlotReport& report) override;

  // Writes a note of the command line itself to standard error.
  void note(const std::string& text);

 private:
  void endBar();  // finishes a bar line in progress
  void drawBar(int slot, long value);

  std::array<std::string, download::kSlotCount> paths_;
  bool present_;
  std::FILE* out_;
  std::FILE* err_;
  JsonProgress* json_;
  bool barsOn_;
  int barSlot_ = -1;     // slot whose bar is on the current line, -1 when none
  int shownFill_ = -1;   // last drawn fill, to redraw only on change
  std::array<int, download::kSlotCount> upper_{100, 100, 100, 100};
};

}  // namespace vantor::cli
