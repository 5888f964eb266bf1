/*
 * Carries out the download engine's panel callbacks on a terminal. Every method that writes text
 * first ends the progress bar, so the text starts on a line of its own. Text goes to the
 * JsonProgress sink when there is one, and otherwise to out_ or err_. slotStarted sets slot_,
 * which names the slot in JSON messages until slotEnded clears it. announceRelease keeps the
 * release so each later result event names it.
 */
#include "cli/download_console_panel.h"

namespace vantor::cli {
namespace {

// A text with exactly one line end at its end.
std::string asLine(const std::string& text) {
  // For example, "done\n\n" becomes "done\n", and "done" also becomes "done\n".
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line + "\n";
}

}  // namespace

DownloadConsolePanel::DownloadConsolePanel(std::array<std::string, download::kSlotCount> paths,
                                           bool present, std::FILE* out, std::FILE* err,
                                           JsonProgress* json, const std::atomic<int>* stop)
    : paths_(std::move(paths)), present_(present), out_(out), err_(err), json_(json), stop_(stop), bar_(err) {}

std::string DownloadConsolePanel::slotPath(int slot) const {
  return paths_[static_cast<std::size_t>(slot)];
}

std::string DownloadConsolePanel::slotName() const { return slot_ >= 0 ? download::slotLabel(slot_) : ""; }

void DownloadConsolePanel::appendStatusLine(const std::string& line) {
  bar_.end();
  std::fputs(asLine(line).c_str(), out_);
  std::fflush(out_);
}

void DownloadConsolePanel::messageBox(const std::string& text) {
  bar_.end();
  // In JSON mode the text becomes a message tagged with the current slot's label, and nothing is
  // printed.
  if (json_ != nullptr) return json_->message(text, true, slotName());
  std::fputs(asLine(text).c_str(), err_);
  std::fflush(err_);
}

void DownloadConsolePanel::errorBox(const std::string& text) {
  bar_.end();
  if (json_ != nullptr) return json_->message(text, true, slotName());
  std::fputs(("Error: " + asLine(text)).c_str(), err_);
  std::fflush(err_);
}

void DownloadConsolePanel::note(const std::string& text) {
  bar_.end();
  if (json_ != nullptr) return json_->message(text, true, slotName());
  std::fputs(("vantor download: " + asLine(text)).c_str(), err_);
  std::fflush(err_);
}

void DownloadConsolePanel::announceRelease(const download::station::ReleaseBundle& release) {
  release_ = release;
  if (json_ != nullptr) return json_->event("bundle", download::station::releaseJson(release));
  appendStatusLine(download::station::releaseLine(release));
  if (!release.signature.empty()) appendStatusLine("Release " + release.signature);
}

void DownloadConsolePanel::slotEnded(int slot, const download::SlotReport& report) {
  sayResult(slot, report);
  slot_ = -1;  // what is said from now on belongs to no slot
}

void DownloadConsolePanel::sayResult(int slot, const download::SlotReport& report) {
  // An empty line means the engine has nothing to say for this slot, so no result or note is
  // given.
  const std::string line = download::slotResultLine(slot, report, slotPath(slot), true);
  if (line.empty()) return;
  const bool failed = download::isFailure(report.outcome);
  // In JSON mode the result event takes the place of the failure note. A successful slot's line
  // still goes to standard output.
  if (json_ != nullptr) {
    JsonResult r;
    r.slot = download::slotLabel(slot);
    r.file = slotPath(slot);
    r.ok = !failed;
    // bytes is set only when the slot had a payload (payload not negative).
    if (report.payload >= 0) r.bytes = report.sent;
    r.sha256 = report.sha256;
    r.reason = line;
    r.extra = download::station::releaseJson(release_);
    json_->result(r);
    if (!failed) appendStatusLine(line);
    return;
  }
  if (failed) return note(line);
  appendStatusLine(line);
}

void DownloadConsolePanel::setProgressRange(int slot, int, int upper) {
  // An upper bound of 0 or below becomes 1, so the bar never gets an empty range. The lower bound
  // is ignored.
  upper_[static_cast<std::size_t>(slot)] = upper > 0 ? upper : 1;
}

void DownloadConsolePanel::slotProgress(int slot, long position) {
  // Slot numbers outside the table, such as -1, are ignored.
  if (slot < 0 || slot >= download::kSlotCount) return;
  if (json_ != nullptr) return json_->progress(position, download::slotLabel(slot));
  bar_.show(download::slotLabel(slot), position, upper_[static_cast<std::size_t>(slot)]);
}

}  // namespace vantor::cli
