// The progress display of every command on a terminal: one line on standard error,
//   "F/W     [################........................]  40%"
// redrawn in place while the percentage changes, and ended before any other text is written.
// Nothing is drawn when standard error is not a terminal.
#pragma once

#include <cstdio>
#include <string>

namespace vantor::cli {

class TerminalProgress {
 public:
  explicit TerminalProgress(std::FILE* out = stderr);
  ~TerminalProgress() { end(); }

  // Shows `value` out of `upper` (clamped to 0..upper) under `label`.
  void show(const std::string& label, long value, long upper = 100);
  // Ends a line in progress, so that other text starts on a line of its own.
  void end();
  // Nothing is drawn from now on (--quiet).
  void hide() {
    end();
    on_ = false;
  }

 private:
  std::FILE* out_;
  bool on_;
  std::string label_;  // of the line in progress; empty when none
  int shown_ = -1;     // the percentage drawn
};

}  // namespace vantor::cli
