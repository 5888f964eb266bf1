// One conversion of the Header Generation panel, run on a job runner's thread so the panel keeps
// painting and answering while a large file converts. The worker reaches the panel only through
// the panel's window, whose thread does the showing:
//   report lines           posted, in the order the conversion makes them
//   the image question     shown on the panel's thread while the worker waits (No once the
//                          window has gone)
//   the end                posted after the last line
// requestStop() asks the conversion to stop (it looks while it writes the download file); the
// panel's thread never waits for the worker, except when the object goes, which waits for the
// worker's end (at once after the end has arrived; the panel's window goes first, so the worker
// is never left waiting for an answer).
#pragma once

#include <functional>
#include <string>

#include "common/job_runner.h"
#include "headergen/conversion.h"
#include "platform/message_window.h"

namespace vantor::headergen {

class ConversionWorker {
 public:
  // What the panel does with the worker's news, on the panel's thread.
  struct Panel {
    std::function<void(const std::string& line)> report;
    std::function<bool(const std::string& imagePath)> replaceImage;
    std::function<void(ConversionStatus status)> ended;
  };

  // Starts the conversion of `inputs` (its own replaceImage and stopRequested are set here).
  ConversionWorker(platform::WindowHandle window, ConversionInputs inputs, Panel panel);

  void requestStop() { runner_.requestStop(); }

 private:
  common::JobRunner runner_;
};

}  // namespace vantor::headergen
