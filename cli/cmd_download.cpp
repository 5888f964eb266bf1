// vantor download [--fw F] [--db F] [--voice F] [--font F]: the download engine on a terminal.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/download_console_panel.h"
#include "cli/json_output.h"
#include "download/download_engine.h"
#include "download/usb_transport.h"

namespace vantor::cli {

int runDownload(int argc, char** argv) {
  const Args args(argc, argv,
                  {{"--fw", true}, {"--db", true}, {"--voice", true}, {"--font", true}, {"--progress", true}});
  const Command& self = *findCommand("download");
  std::unique_ptr<JsonOutput> jsonOutput;
  if (wantsJsonProgress(argc, argv)) jsonOutput = std::make_unique<JsonOutput>("download");
  JsonProgress* json = jsonOutput ? &jsonOutput->json() : nullptr;
  // A usage error: as a JSON line with --progress=json, otherwise with the help text.
  auto usage = [&](const std::string& message, bool help) {
    if (json != nullptr) {
      json->message("vantor download: " + message, true);
    } else {
      std::fprintf(stderr, "vantor download: %s\n", message.c_str());
      if (help) printCommandHelp(self, true);
    }
    return kExitUsage;
  };
  if (!args.ok() || !args.positional().empty()) {
    return usage(args.ok() ? "unexpected argument " + args.positional().front() : args.error(), true);
  }
  if (args.has("--progress") && args.value("--progress") != "json") return usage("--progress takes json", true);
  static const char* const kOptions[download::kSlotCount] = {"--fw", "--db", "--voice", "--font"};
  std::array<std::string, download::kSlotCount> paths;
  bool any = false;
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    paths[static_cast<std::size_t>(slot)] = args.value(kOptions[slot]).value_or("");
    if (args.has(kOptions[slot]) && paths[static_cast<std::size_t>(slot)].empty()) {
      return usage(std::string(kOptions[slot]) + " needs a file", false);
    }
    any = any || !paths[static_cast<std::size_t>(slot)].empty();
  }
  if (!any) return usage("nothing to download", true);

  download::LibraryUsbTransport transport;
  const bool present = download::probeDevice(transport);
  DownloadConsolePanel panel(paths, present, stdout, stderr, json);
  const download::DownloadResult result = download::DownloadEngine(panel, transport).run();
  return result.anyFailed() ? kExitFailed : kExitOk;
}

}  // namespace vantor::cli
