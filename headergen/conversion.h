// The Header Generation conversion: turns an Intel HEX or binary firmware build into a download
// file. One call runs one conversion; every report line goes to the caller's sink as it is
// produced, so the panel, the command line and the tests drive the same code.
//
// Files: the input path with its last three characters replaced by "bin" is the image file
// (written for -C and -I, and left on disk), replaced by "hdr" the download file. The download
// file is created before the checks of the options with an offset, so a failed check leaves it
// empty. Neither derived file may be the input itself: the conversion then stops untouched.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "format/download_header.h"
#include "headergen/options.h"

namespace vantor::headergen {

enum class FlashSelection { Serial, Nand };

struct ConversionInputs {
  std::string inputPath;              // may be empty: nothing chosen yet
  Option option = Option::C;
  bool convert = true;                // the input is Intel HEX, turned into an image first
  std::string addressText = "0x1000"; // offset or download address, "0x" and hex digits
  format::DownloadPort port = format::DownloadPort::Usb;
  FlashSelection flash = FlashSelection::Serial;  // used by -S only
};

enum class ReportKind {
  Progress,  // a step went well
  Failure,   // the conversion ends with this line
};

// Receives each report line, with its line end, as the conversion produces it.
using ReportSink = std::function<void(std::string_view line, ReportKind kind)>;

enum class ConversionStatus {
  Done,     // the download file is written; the last line was " >> All Process is Done !!!!"
  Stopped,  // a check failed; the last line tells which
  Fatal,    // the source or the download file could not be opened
};

ConversionStatus convert(const ConversionInputs& inputs, const ReportSink& report);

}  // namespace vantor::headergen
