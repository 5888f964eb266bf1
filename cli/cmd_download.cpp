// vantor download [--fw F] [--db F] [--voice F] [--font F] [--device D | --all-devices]
//                 [--station] [--log FILE] [--progress=json]: the download engine on a terminal.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/device_choice.h"
#include "cli/download_console_panel.h"
#include "cli/download_log.h"
#include "cli/download_station.h"
#include "cli/json_output.h"
#include "common/stop_signals.h"
#include "download/download_engine.h"
#include "download/rz8usb/device_list.h"
#include "download/usb_transport.h"

namespace vantor::cli {
namespace {

const char* const kSlotOptions[download::kSlotCount] = {"--fw", "--db", "--voice", "--font"};

// The device a single download goes to, for its log line: the chosen one, or the only one.
DeviceName deviceToLog() {
  const rz8usb::Config config = rz8usb::readConfig();
  std::string error;
  const auto chosen = rz8usb::chooseDevice(config, rz8usb::listDevices(config), error);
  if (!chosen) return {config.select, ""};
  return {chosen->path, chosen->serial};
}

int downloadToOne(const std::array<std::string, download::kSlotCount>& paths, const Args& args, JsonProgress* json,
                  const std::atomic<int>& stop) {
  if (!oneDeviceChosen("download", json)) return kExitFailed;
  download::LibraryUsbTransport transport;
  const bool present = download::probeDevice(transport);
  const DeviceName device = args.has("--log") ? deviceToLog() : DeviceName{};
  DownloadConsolePanel panel(paths, present, stdout, stderr, json, &stop);
  const download::DownloadResult result = download::DownloadEngine(panel, transport).run();
  if (const auto log = args.value("--log")) {
    std::string error;
    if (!appendLogLine(*log, downloadLogRecord(device, paths, result), error)) {
      panel.note("cannot write the log " + error);
      return kExitFailed;
    }
  }
  return result.anyFailed() ? kExitFailed : kExitOk;
}

}  // namespace

int runDownload(int argc, char** argv) {
  const Args args(argc, argv,
                  {{"--fw", true}, {"--db", true}, {"--voice", true}, {"--font", true}, {"--progress", true},
                   {"--device", true}, {"--all-devices", false}, {"--station", false}, {"--log", true}});
  // Ctrl-C and SIGTERM end a transfer at its next chunk boundary (made before any thread).
  common::StopSignals stopSignals;
  std::unique_ptr<JsonOutput> jsonOutput;
  if (wantsJsonProgress(argc, argv)) jsonOutput = std::make_unique<JsonOutput>("download");
  JsonProgress* json = jsonOutput ? &jsonOutput->json() : nullptr;
  // A usage error: as a JSON line with --progress=json, otherwise with the help text.
  auto usage = [&](const std::string& message, bool help) { return usageError("download", message, json, help); };
  if (!args.ok() || !args.positional().empty()) {
    return usage(args.ok() ? "unexpected argument " + args.positional().front() : args.error(), true);
  }
  if (const std::string error = progressOptionError(args); !error.empty()) return usage(error, true);
  if (args.has("--device") && args.has("--all-devices")) return usage("--device and --all-devices exclude each other", false);
  if (args.has("--log") && args.value("--log")->empty()) return usage("--log needs a file", false);
  std::array<std::string, download::kSlotCount> paths;
  std::vector<std::string> slotArguments;  // the slots again, for the downloads to each device
  bool any = false;
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    paths[static_cast<std::size_t>(slot)] = args.value(kSlotOptions[slot]).value_or("");
    if (args.has(kSlotOptions[slot]) && paths[static_cast<std::size_t>(slot)].empty()) {
      return usage(std::string(kSlotOptions[slot]) + " needs a file", false);
    }
    if (!paths[static_cast<std::size_t>(slot)].empty()) {
      slotArguments.insert(slotArguments.end(), {kSlotOptions[slot], paths[static_cast<std::size_t>(slot)]});
    }
    any = any || !paths[static_cast<std::size_t>(slot)].empty();
  }
  if (!any) return usage("nothing to download", true);

  applyDeviceChoice(args.value("--device"));
  if (args.has("--station") || args.has("--all-devices")) {
    StationSettings station;
    station.arguments = slotArguments;
    if (const auto log = args.value("--log")) station.arguments.insert(station.arguments.end(), {"--log", *log});
    if (json != nullptr) station.arguments.push_back("--progress=json");
    station.allDevices = args.has("--all-devices");
    station.loop = args.has("--station");
    return runStation(station, json, stopSignals.signalFlag());
  }
  const int status = downloadToOne(paths, args, json, stopSignals.signalFlag());
  jsonOutput.reset();
  stopSignals.exitIfStopped();  // a download cut short by a signal ends by it, after its report
  return status;
}

}  // namespace vantor::cli
