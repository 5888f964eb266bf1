/*
 * Carries an image job's feedback either to JSON lines, when a JsonProgress is set, or to the
 * terminal: progress to a bar, information to standard output, warnings and errors to standard
 * error. Each message first ends the bar, so text never lands inside it.
 */
#include "cli/console_image_panel.h"


#include "common/path_helpers.h"
#include "imagegen/image_file_names.h"

namespace vantor::cli {

ConsoleImagePanel::ConsoleImagePanel(imagegen::ImageJobInputs inputs, JsonProgress* json, const std::atomic<int>* stop)
    : inputs_(std::move(inputs)), json_(json), stop_(stop) {}

void ConsoleImagePanel::setProgress(int percent) {
  if (json_ != nullptr) return json_->progress(percent);
  bar_.show("image", percent);
}

void ConsoleImagePanel::showMessage(imagegen::MessageKind kind, const std::string& text) {
  bar_.end();
  if (json_ != nullptr) return json_->message(text, kind == imagegen::MessageKind::Error);
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  // Every kind other than Info goes to standard error with the command's prefix; Info goes to
  // standard output and is flushed at once.
  if (kind != imagegen::MessageKind::Info) {
    std::fprintf(stderr, "vantor image: %s\n", line.c_str());
  } else {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
}

void ConsoleImagePanel::finished(bool ok) {
  bar_.end();
  if (json_ == nullptr) return;
  const auto absolute = common::AbsolutePath;
  if (!ok) {
    JsonResult failed;
    failed.file = absolute(inputs_.outputFile);
    failed.reason = "the image data package was not made";
    return json_->result(failed);
  }
  // On success there is one result each for the package and for the table path
  // imagegen::sourceTablePath gives for it.
  for (const std::string& path : {inputs_.outputFile, imagegen::sourceTablePath(inputs_.outputFile)}) {
    json_->result(writtenFileResult(path, absolute(path)));
  }
}

}  // namespace vantor::cli
