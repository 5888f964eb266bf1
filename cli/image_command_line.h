// `vantor image`: the command line's reading of its arguments into the job's inputs, and the
// job's panel for a terminal (no preview, no waits; progress on a terminal, the panel's
// messages on standard output or, for failures, standard error).
#pragma once

#include <string>

#include "imagegen/image_job_panel.h"

namespace vantor::cli {

struct ImageCommandLine {
  imagegen::ImageJobInputs inputs;
  bool jsonProgress = false;  // --progress=json: progress and messages as JSON lines on stderr
  bool quiet = false;         // --quiet: no progress bar (standard output is silenced already)
  std::string error;  // a usage error when not empty
};

// argv[0] is the command's name; the rest are
// [--address HEX] [--flash serial|nand] [--port usb|uart] [--keep-temp] [--output NAME]
// [--progress=json] [--quiet] [--verbose] BMP ...
ImageCommandLine parseImageCommandLine(int argc, char** argv);

}  // namespace vantor::cli
