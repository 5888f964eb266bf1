#include "headergen/conversion_worker.h"

namespace vantor::headergen {

ConversionWorker::ConversionWorker(platform::WindowHandle window, ConversionInputs inputs, Panel panel) {
  inputs.stopRequested = [this] { return stop_.load(); };
  inputs.replaceImage = [window, ask = panel.replaceImage](const std::string& imagePath) {
    bool replace = false;
    platform::SendCall(window, [&] { replace = ask(imagePath); });
    return replace;
  };
  worker_ = std::thread([window, inputs = std::move(inputs), panel = std::move(panel)] {
    const ConversionStatus status = convert(inputs, [&](std::string_view line, ReportKind) {
      platform::PostCall(window, [report = panel.report, text = std::string(line)] { report(text); });
    });
    platform::PostCall(window, [ended = panel.ended, status] { ended(status); });
  });
}

ConversionWorker::~ConversionWorker() {
  stop_ = true;
  worker_.join();
}

}  // namespace vantor::headergen
