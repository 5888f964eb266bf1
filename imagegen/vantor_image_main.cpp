// vantor-image: runs `vantor image` in a program linked with QtGui, so that `vantor` itself
// starts without Qt. `vantor image ARGS` executes this program with the same arguments.
#include <malloc.h>

#include <cstdio>

#include "imagegen/console_image_panel.h"
#include "imagegen/convert_images_job.h"
#include "imagegen/image_command.h"

int main(int argc, char** argv) {
  using namespace vantor::imagegen;
  const ImageCommandLine line = parseImageCommandLine(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "vantor image: %s\n", line.error.c_str());
    std::fprintf(stderr, "vantor image --help tells more.\n");
    return 2;
  }
  // A short run over many pictures of the same size: keep freed picture buffers in the heap
  // for the next picture instead of mapping and faulting in fresh pages each time.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  ConsoleImagePanel panel(line.inputs);
  return ConvertImagesThread(panel) == 1 ? 0 : 1;
}
