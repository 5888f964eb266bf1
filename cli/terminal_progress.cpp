/*
 * Draws one progress line that is redrawn in place with a carriage return, and only when the label
 * or the whole percentage changes. end() finishes that line and resets the remembered label and
 * percentage, so the next show() draws again.
 */
#include "cli/terminal_progress.h"

#include <unistd.h>

#include <algorithm>

namespace vantor::cli {
namespace {

constexpr int kWidth = 40;

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* out) : out_(out), on_(::isatty(::fileno(out)) == 1) {}

void TerminalProgress::show(const std::string& label, long value, long upper) {
  if (!on_) return;
  if (upper <= 0) upper = 1;
  const long shown = std::clamp(value, 0L, upper);
  const int percent = static_cast<int>(shown * 100 / upper);
  if (label == label_ && percent == shown_) return;
  if (label != label_) end();
  label_ = label;
  shown_ = percent;
  // With upper 100 and value 40, fill is 40 * 40 / 100 = 16 marks and percent is 40.
  const int fill = static_cast<int>(shown * kWidth / upper);
  std::fprintf(out_, "\r%-7s [%s%s] %3d%%", label.c_str(), std::string(static_cast<std::size_t>(fill), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - fill), '.').c_str(), percent);
  std::fflush(out_);
}

void TerminalProgress::end() {
  if (label_.empty()) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  label_.clear();
  shown_ = -1;
}

}  // namespace vantor::cli
