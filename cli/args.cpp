/*
 * Checks the --port, --flash and --progress values, returning "" when they are valid and otherwise
 * a message naming the option.
 */
#include "cli/args.h"

namespace vantor::cli {

// An absent option leaves its field in `out` unchanged. The first bad value is returned before
// later options are checked.
std::string readPortAndFlash(const Args& args, PortAndFlash& out) {
  if (const auto port = args.value("--port")) {
    if (*port != "usb" && *port != "uart") return "--port takes usb or uart";
    out.uart = *port == "uart";
  }
  if (const auto flash = args.value("--flash")) {
    if (*flash != "serial" && *flash != "nand") return "--flash takes serial or nand";
    out.nand = *flash == "nand";
  }
  return {};
}

std::string progressOptionError(const Args& args) {
  // Only json is accepted; when value() gives nothing, the comparison with "json" still fails, so
  // the option is refused.
  if (args.has("--progress") && args.value("--progress") != "json") return "--progress takes json";
  return {};
}

}  // namespace vantor::cli
