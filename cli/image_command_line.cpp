/*
 * Reads the `vantor image` arguments into an ImageCommandLine. Options are parsed by the rules
 * taken from the command's own help text. Each failed check sets `error` while the inputs are
 * still filled, and the caller decides by whether `error` is empty.
 */
#include "cli/image_command_line.h"

#include "common/hex_text.h"

#include "cli/args.h"
#include "cli/image_help.h"
#include "cli/progress_json.h"

namespace vantor::cli {

ImageCommandLine parseImageCommandLine(int argc, char** argv) {
  ImageCommandLine line;
  const Args args(argc, argv, optionRules(kImageCommandText));
  // These are read before the ok() check: a usage error can still be written as JSON, and it still
  // knows whether --quiet was asked.
  line.jsonProgress = wantsJsonProgress(argc, argv);
  line.quiet = args.has("--quiet");
  if (!args.ok()) {
    line.error = args.error();
    return line;
  }
  imagegen::ImageJobInputs& in = line.inputs;
  if (const auto address = args.value("--address")) {
    if (!common::parseHexAddress(*address)) line.error = "--address takes a hexadecimal number (\"0x\" optional): \"" + *address + "\"";
    in.address = *address;
  }
  PortAndFlash target;
  // Each later failing check overwrites `error`, so the last failure's message wins; "no BMP
  // pictures given" is set only when nothing failed before it.
  if (const std::string error = readPortAndFlash(args, target); !error.empty()) line.error = error;
  in.nand = target.nand;
  in.uart = target.uart;
  if (const std::string error = progressOptionError(args); !error.empty()) line.error = error;
  in.tempFileClean = !args.has("--keep-temp");
  if (const auto output = args.value("--output")) {
    if (output->empty()) line.error = "--output needs a file name";
    in.outputFile = *output;
  }
  if (line.error.empty() && args.positional().empty()) line.error = "no BMP pictures given";
  in.pictures = args.positional();
  return line;
}

}  // namespace vantor::cli
