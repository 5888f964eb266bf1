/*
 * Wires one conversion to the panel's window. The image question is answered on the window's
 * thread while the worker waits, and report lines and the end are posted there in the order they
 * are made.
 */
#include "headergen/conversion_worker.h"

namespace vantor::headergen {

ConversionWorker::ConversionWorker(platform::WindowHandle window, ConversionInputs inputs, Panel panel) {
  inputs.replaceImage = [window, ask = panel.replaceImage](const std::string& imagePath) {
    bool replace = false;
    // The answer is written through a reference to `replace`. That only works because SendCall
    // returns after the call has run, and `replace` stays false when no answer comes.
    platform::SendCall(window, [&] { replace = ask(imagePath); });
    return replace;
  };
  runner_.start([window, inputs = std::move(inputs), panel = std::move(panel)](const std::atomic<bool>& stop) mutable {
    inputs.stopRequested = [&stop] { return stop.load(); };
    const ConversionStatus status = convert(inputs, [&](std::string_view line, ReportKind) {
      // Each line is copied into a std::string, because the string_view lives only for this call.
      platform::PostCall(window, [report = panel.report, text = std::string(line)] { report(text); });
    });
    platform::PostCall(window, [ended = panel.ended, status] { ended(status); });
    return status == ConversionStatus::Done ? 1 : 0;
  });
}

}  // namespace vantor::headergen
