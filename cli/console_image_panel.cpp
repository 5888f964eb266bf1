#include "cli/console_image_panel.h"

#include <unistd.h>

namespace vantor::cli {

ConsoleImagePanel::ConsoleImagePanel(imagegen::ImageJobInputs inputs, JsonProgress* json, const std::atomic<int>* stop)
    : inputs_(std::move(inputs)),
      json_(json),
      stop_(stop),
      showProgress_(json == nullptr && ::isatty(STDERR_FILENO) == 1) {}

void ConsoleImagePanel::setProgress(int percent) {
  if (json_ != nullptr) return json_->progress(percent);
  if (!showProgress_ || percent == shown_) return;
  shown_ = percent;
  std::fprintf(stderr, "\rvantor image: %3d%%", percent);
  std::fflush(stderr);
}

void ConsoleImagePanel::endProgressLine() {
  if (shown_ < 0) return;
  std::fputc('\n', stderr);
  shown_ = -1;
}

void ConsoleImagePanel::showMessage(imagegen::MessageKind kind, const std::string& text) {
  endProgressLine();
  if (json_ != nullptr) return json_->message(text, kind == imagegen::MessageKind::Error);
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  if (kind != imagegen::MessageKind::Info) {
    std::fprintf(stderr, "vantor image: %s\n", line.c_str());
  } else {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
}

}  // namespace vantor::cli
