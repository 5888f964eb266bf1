// vantor-image: runs `vantor image` in a program linked with QtGui, so that `vantor` itself
// starts without Qt. `vantor image ARGS` executes this program with the same arguments.
#include <malloc.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/stop_signals.h"
#include "cli/console_image_panel.h"
#include "cli/image_command_line.h"
#include "cli/image_help.h"
#include "cli/json_output.h"
#include "cli/standard_output.h"
#include "imagegen/convert_images_job.h"

int main(int argc, char** argv) {
  using namespace vantor::cli;
  using vantor::imagegen::ConvertImagesThread;
  // Run by hand, this helper answers --help and --version as `vantor image` does.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(helpText(kImageCommandText).c_str(), stdout);
      return finishStandardOutput(0, "image");
    }
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
      std::fputs(versionText().c_str(), stdout);
      return finishStandardOutput(0, "image");
    }
  }
  // SIGINT and SIGTERM stop the job, which removes its temporaries; made before any thread.
  vantor::common::StopSignals stopSignals;
  const ImageCommandLine line = parseImageCommandLine(argc, argv);
  // With --progress=json whatever else reaches standard error (the picture reader's own
  // complaints among it) becomes message events.
  std::unique_ptr<JsonOutput> jsonOutput;
  if (line.jsonProgress) jsonOutput = std::make_unique<JsonOutput>("image");
  JsonProgress* json = jsonOutput ? &jsonOutput->json() : nullptr;
  if (!line.error.empty() && json != nullptr) {
    json->message("vantor image: " + line.error, true);
    return 2;
  }
  if (!line.error.empty()) {
    std::fprintf(stderr, "vantor image: %s\n", line.error.c_str());
    std::fprintf(stderr, "vantor image --help tells more.\n");
    return 2;
  }
  // A short run over many pictures of the same size: keep freed picture buffers in the heap
  // for the next picture instead of mapping and faulting in fresh pages each time.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // BMP is read by QtGui's own reader: no picture format plugin is needed, so none is looked for.
  QCoreApplication::setLibraryPaths({});
  ConsoleImagePanel panel(line.inputs, json, &stopSignals.signalFlag());
  if (line.quiet) panel.hideProgress();
  const int result = ConvertImagesThread(panel);
  panel.finished(result == 1);
  if (stopSignals.stopped() && result != 1) {
    panel.showMessage(vantor::imagegen::MessageKind::Error, "stopped; nothing was written");
    jsonOutput.reset();
    stopSignals.exitIfStopped();
  }
  // The paths it printed must have reached standard output (`vantor image ... > /dev/full`).
  return finishStandardOutput(result == 1 ? 0 : 1, "image");
}
