#include "cli/download_console_panel.h"

#include <unistd.h>

#include <algorithm>

namespace vantor::cli {
namespace {

constexpr int kBarWidth = 40;

// A text with exactly one line end at its end.
std::string asLine(const std::string& text) {
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line + "\n";
}

}  // namespace

DownloadConsolePanel::DownloadConsolePanel(std::array<std::string, download::kSlotCount> paths,
                                           bool present, std::FILE* out, std::FILE* err,
                                           JsonProgress* json)
    : paths_(std::move(paths)),
      present_(present),
      out_(out),
      err_(err),
      json_(json),
      barsOn_(json == nullptr && ::isatty(::fileno(out)) == 1) {}

DownloadConsolePanel::~DownloadConsolePanel() { endBar(); }

std::string DownloadConsolePanel::slotPath(int slot) const {
  return paths_[static_cast<std::size_t>(slot)];
}

void DownloadConsolePanel::appendStatusLine(const std::string& line) {
  endBar();
  std::fputs(asLine(line).c_str(), out_);
  std::fflush(out_);
}

void DownloadConsolePanel::messageBox(const std::string& text) {
  endBar();
  if (json_ != nullptr) return json_->message(text, true);
  std::fputs(asLine(text).c_str(), err_);
  std::fflush(err_);
}

void DownloadConsolePanel::errorBox(const std::string& text) {
  endBar();
  if (json_ != nullptr) return json_->message(text, true);
  std::fputs(("Error: " + asLine(text)).c_str(), err_);
  std::fflush(err_);
}

void DownloadConsolePanel::note(const std::string& text) {
  endBar();
  if (json_ != nullptr) return json_->message(text, true);
  std::fputs(("vantor download: " + asLine(text)).c_str(), err_);
  std::fflush(err_);
}

void DownloadConsolePanel::slotEnded(int slot, const download::SlotReport& report) {
  const std::string line = download::slotResultLine(slot, report, slotPath(slot), true);
  if (line.empty()) return;
  if (download::isFailure(report.outcome)) return note(line);
  appendStatusLine(line);
}

void DownloadConsolePanel::setProgressRange(int slot, int, int upper) {
  upper_[static_cast<std::size_t>(slot)] = upper > 0 ? upper : 1;
}

void DownloadConsolePanel::setProgressPos(int, int) {
  // The bars start empty; nothing is drawn until a transfer reports.
}

void DownloadConsolePanel::sendPanelUpdate(int code, long value) {
  const int slot = code - download::kUpdateFirstProgress;
  if (slot < 0 || slot >= download::kSlotCount) return;
  if (json_ != nullptr) return json_->progress(value, download::slotLabel(slot));
  drawBar(slot, value);
}

void DownloadConsolePanel::drawBar(int slot, long value) {
  if (!barsOn_) return;
  const long upper = upper_[static_cast<std::size_t>(slot)];
  // Small payloads report above the bar's upper end: on a terminal that is a full bar.
  const long shown = std::clamp(value, 0L, upper);
  const int fill = static_cast<int>(shown * kBarWidth / upper);
  const int percent = static_cast<int>(shown * 100 / upper);
  if (slot == barSlot_ && percent == shownFill_) return;
  if (slot != barSlot_) endBar();
  barSlot_ = slot;
  shownFill_ = percent;
  std::fprintf(out_, "\r%-7s [%s%s] %3d%%", download::slotLabel(slot), std::string(fill, '#').c_str(),
               std::string(kBarWidth - fill, '.').c_str(), percent);
  std::fflush(out_);
}

void DownloadConsolePanel::endBar() {
  if (barSlot_ < 0) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  barSlot_ = -1;
  shownFill_ = -1;
}

}  // namespace vantor::cli
