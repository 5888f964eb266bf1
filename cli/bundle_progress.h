// A bundle job's progress: a bar on a terminal, or progress events; a stop signal, when given,
// stops the job.
#pragma once

#include <cstdint>
#include <string>

#include "bundle/progress.h"
#include "cli/progress_json.h"
#include "cli/terminal_progress.h"
#include "common/stop_signals.h"

namespace vantor::cli {

class BundleProgress {
 public:
  // `json`: progress events there; null: the bar on a terminal.
  BundleProgress(JsonProgress* json, const common::StopSignals& stop) : json_(json), stop_(&stop) {}
  // The bar on a terminal, with no stop signal to heed.
  BundleProgress() = default;

  bool operator()(const std::string& what, std::uint64_t done, std::uint64_t total) {
    if (stop_ != nullptr && stop_->stopped()) return false;
    const long percent = total == 0 ? 100 : static_cast<long>(done * 100 / total);
    if (json_ != nullptr) {
      json_->progress(percent, what);
    } else {
      terminal_.show(what.empty() ? "bundle" : what, percent);
    }
    return true;
  }
  bundle::Progress callback() {
    return [this](const std::string& what, std::uint64_t done, std::uint64_t total) { return (*this)(what, done, total); };
  }
  // The check of a bundle before its slots are sent: each step named "check ..." so that it is
  // not taken for a slot's transfer.
  bundle::Progress checking() {
    return [this](const std::string& what, std::uint64_t done, std::uint64_t total) {
      return (*this)("check " + (what.empty() ? std::string("bundle") : what), done, total);
    };
  }
  void end() { terminal_.end(); }
  void hide() { terminal_.hide(); }  // --quiet

 private:
  JsonProgress* json_ = nullptr;
  const common::StopSignals* stop_ = nullptr;
  TerminalProgress terminal_;
};

}  // namespace vantor::cli
