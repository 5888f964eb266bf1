// The command line's option reader (common/args.h), and the options several commands read alike.
#pragma once

#include <string>

#include "common/args.h"

namespace vantor::cli {

using common::Args;
using common::OptionRule;

// Where a generated package goes and what flash it is for, as every generator command reads
// them: --port usb|uart and --flash serial|nand (usb and serial when left out).
struct PortAndFlash {
  bool uart = false;
  bool nand = false;
};
// The usage error's text, or empty when both options are absent or valid.
std::string readPortAndFlash(const Args& args, PortAndFlash& out);

// The usage error for a --progress other than "json", or empty.
std::string progressOptionError(const Args& args);

}  // namespace vantor::cli
