// vantor hdrgen: the Header Generation conversion from the command line. Report lines go to
// standard output as the panel would append them; the line that ends a failed conversion goes
// to standard error. An image file that holds other data is replaced only with --force; SIGINT
// and SIGTERM stop the conversion with nothing partial left.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "common/stop_signals.h"
#include "headergen/address_text.h"
#include "headergen/conversion.h"
#include "headergen/derived_paths.h"

namespace vantor::cli {
namespace {

namespace hg = vantor::headergen;

int usageError(const std::string& message) { return cli::usageError("hdrgen", message, nullptr); }

// The report's lines end in CR LF, as the panel shows them and a file keeps them; a terminal
// gets plain LF.
void writeReportLine(std::string_view line, std::FILE* stream) {
  std::string text(line);
  if (::isatty(::fileno(stream)) == 1 && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
    text.erase(text.size() - 2, 1);
  }
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int runHdrgen(int argc, char** argv) {
  const Args args(argc, argv, optionRules("hdrgen"));
  if (!args.ok()) return usageError(args.error());

  std::optional<hg::Option> option;
  for (const auto& [name, value] : args.given()) {
    const auto parsed = hg::parseOption(name);
    if (!parsed) continue;
    if (option && *option != *parsed) return usageError("give only one of -C, -I, -N, -S, -M");
    option = parsed;
  }
  if (!option) return usageError("one of -C, -I, -N, -S, -M is needed");
  if (args.positional().size() != 1) return usageError("give exactly one INPUT file");

  hg::ConversionInputs inputs;
  inputs.inputPath = args.positional().front();
  inputs.option = *option;
  inputs.convert = hg::convertsHex(*option);
  inputs.addressText = std::string(hg::defaultAddressText(*option));
  if (const auto address = args.value("--address")) {
    if (*option == hg::Option::I && *address != inputs.addressText) {
      return usageError("-I always downloads to address 0x0; leave out --address");
    }
    // The address must be "0x" and hexadecimal digits: a usage error, in the report's words.
    if (!hg::hasHexPrefix(*address)) {
      writeReportLine(hg::kNoHexPrefixLine, stderr);
      writeReportLine(" >> " + hg::noPrefixProblem(*address) + "\r\n", stderr);
      return kExitUsage;
    }
    if (const std::string problem = hg::addressProblem(*address); !problem.empty()) return usageError(problem);
    inputs.addressText = *address;
  }
  PortAndFlash target;
  if (const std::string error = readPortAndFlash(args, target); !error.empty()) return usageError(error);
  inputs.port = target.uart ? format::DownloadPort::Uart : format::DownloadPort::Usb;
  inputs.flash = target.nand ? hg::FlashSelection::Nand : hg::FlashSelection::Serial;

  if (const auto image = args.value("--image")) {
    if (!hg::convertsHex(*option)) return usageError("--image goes with -C or -I only");
    if (image->empty()) return usageError("--image needs a file name");
    inputs.imagePath = *image;
  }
  const bool force = args.has("--force");
  bool imageKept = false;  // an image file with other data was there and stays
  inputs.replaceImage = [force, &imageKept](const std::string&) {
    imageKept = !force;
    return force;
  };

  common::StopSignals stopSignals;
  inputs.stopRequested = [&stopSignals] { return stopSignals.stopped(); };
  const hg::ConversionStatus status =
      hg::convert(inputs, [&](std::string_view line, hg::ReportKind kind) {
        const bool toStderr = kind != hg::ReportKind::Progress;
        if (toStderr) std::fflush(stdout);
        writeReportLine(line, toStderr ? stderr : stdout);
      });
  if (status != hg::ConversionStatus::Done) stopSignals.exitIfStopped();
  if (imageKept) {
    std::fprintf(stderr, "vantor hdrgen: --force replaces it; --image PATH writes the image elsewhere\n");
  }
  if (std::fflush(stdout) != 0) return kExitFailed;
  return status == hg::ConversionStatus::Done ? kExitOk : kExitFailed;
}

}  // namespace vantor::cli
