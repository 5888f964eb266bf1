// The image job's panel on a terminal: no preview and no waits; progress on standard error
// when it is a terminal; information on standard output, failures on standard error.
#pragma once

#include <atomic>
#include <cstdio>

#include "cli/progress_json.h"
#include "cli/terminal_progress.h"
#include "imagegen/image_job_panel.h"

namespace vantor::cli {

class ConsoleImagePanel : public imagegen::ImageJobPanel {
 public:
  // `json`: with --progress=json, progress and messages go there as JSON lines. `stop`: set
  // (non-zero) when the job is to end early, as SIGINT and SIGTERM ask.
  explicit ConsoleImagePanel(imagegen::ImageJobInputs inputs, JsonProgress* json = nullptr,
                             const std::atomic<int>* stop = nullptr);

  imagegen::ImageJobInputs inputs() override { return inputs_; }
  void setOkEnabled(bool) override {}
  void setProgress(int percent) override;
  void showMessage(imagegen::MessageKind kind, const std::string& text) override;
  bool showsPreview() const override { return false; }
  void showPicture(const QImage*) override {}
  void drawRecord(std::span<const std::uint8_t>) override {}
  void eraseRecord(int, int) override {}
  void wait(int) override {}
  bool stopRequested() override { return stop_ != nullptr && stop_->load() != 0; }

  // The job has ended: with --progress=json, one result event per output (its bytes and
  // SHA-256 as written), or one for the package that was not made.
  void finished(bool ok);
  // No progress bar (--quiet).
  void hideProgress() { bar_.hide(); }

 private:

  imagegen::ImageJobInputs inputs_;
  JsonProgress* json_ = nullptr;
  const std::atomic<int>* stop_ = nullptr;
  TerminalProgress bar_;
};

}  // namespace vantor::cli
