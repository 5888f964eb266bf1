// The Header Generation conversion: turns an Intel HEX or binary firmware build into a download
// file. One call runs one conversion; every report line goes to the caller's sink as it is
// produced, so the panel, the command line and the tests drive the same code.
//
// Files: the input path with its last three characters replaced by "bin" is the image file
// (written for -C and -I, and left on disk; another name may be given), replaced by "hdr" the
// download file. Both are written under a temporary name and renamed into place only when
// complete, so a failed check, a failed write or a stop leaves no partial or empty file, and an
// earlier file of that name as it was. Neither may be the input or the other one, by name or
// through a link: the conversion then stops untouched. An image file that exists with other
// bytes than this conversion makes (a toolchain's own flat binary, say) is replaced only when
// `replaceImage` agrees; a re-run on the same input makes the same bytes and goes ahead.
//
// A failure's report may carry a second line, " >> PATH: REASON", naming the file and what
// went wrong with it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "format/download_header.h"
#include "headergen/options.h"

namespace vantor::headergen {

// The report's line for an address text without its "0x".
inline constexpr std::string_view kNoHexPrefixLine = " >> Enter the Hexdecimal String As Parameter....\r\n";

enum class FlashSelection { Serial, Nand };

struct ConversionInputs {
  std::string inputPath;              // may be empty: nothing chosen yet
  Option option = Option::C;
  bool convert = true;                // the input is Intel HEX, turned into an image first
  std::string addressText = "0x1000"; // offset or download address, "0x" and hex digits; a text
                                      // with no digit after "0x" is refused
  format::DownloadPort port = format::DownloadPort::Usb;
  FlashSelection flash = FlashSelection::Serial;  // used by -S only
  std::string imagePath;              // the image file; empty: the derived name
  // Asked when the image file exists with other bytes: true replaces it. Unset: never.
  std::function<bool(const std::string& imagePath)> replaceImage;
  // Polled while the download file is written: true stops the conversion; no download file
  // is left (an image file of -C or -I is complete by then and stays).
  std::function<bool()> stopRequested;
};

enum class ReportKind {
  Progress,  // a step went well
  Warning,   // the conversion goes on, but the operator must know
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
