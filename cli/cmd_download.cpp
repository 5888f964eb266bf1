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
#include "cli/download_station.h"
#include "cli/json_output.h"
#include "cli/sibling_program.h"
#include "common/line_file.h"
#include "common/stop_signals.h"
#include "download/download_engine.h"
#include "download/rz8usb/device_list.h"
#include "download/station/device_record.h"
#include "download/usb_transport.h"

namespace vantor::cli {
namespace {

const char* const kSlotOptions[download::kSlotCount] = {"--fw", "--db", "--voice", "--font"};

// The device a single download goes to, for its log line: the chosen one, or the only one.
download::station::StationDevice deviceToLog() {
  const rz8usb::Config config = rz8usb::readConfig();
  std::string error;
  const auto chosen = rz8usb::chooseDevice(config, rz8usb::listDevices(config), error);
  if (!chosen) return {config.select, ""};
  return {chosen->path, chosen->serial};
}

int downloadToOne(const std::array<std::string, download::kSlotCount>& paths, const Args& args, JsonProgress* json,
                  const std::atomic<int>& stop) {
  // The log is opened and checked before anything is sent: a log that cannot take the record
  // (a FIFO, a folder, a file this user may not write) refuses the download.
  common::LineFile log;
  if (const auto path = args.value("--log")) {
    std::string error;
    if (!log.open(*path, common::LineFile::Start::Append, error)) {
      const std::string text = "vantor download: the log cannot be used: " + error;
      if (json != nullptr) json->message(text, true);
      else std::fprintf(stderr, "%s\n", text.c_str());
      return kExitFailed;
    }
  }
  if (!oneDeviceChosen("download", json, true)) return kExitFailed;
  download::LibraryUsbTransport transport;
  const bool present = download::probeDevice(transport);
  DownloadConsolePanel panel(paths, present, stdout, stderr, json, &stop);
  const download::station::StationDevice device = log.isOpen() ? deviceToLog() : download::station::StationDevice{};
  const download::DownloadResult result = download::DownloadEngine(panel, transport).run();
  if (log.isOpen()) {
    std::string error;
    const auto record = download::station::recordOf(device.path, device.serial, paths, result);
    if (!log.append(download::station::recordLine(record), error)) {
      panel.note("cannot write the log " + error + "; it ends with its last complete line");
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
  const bool several = args.has("--station") || args.has("--all-devices");
  // Ctrl-C and SIGTERM end a transfer at its next chunk boundary (made before any thread). A
  // second one ends a single download at once; a station waits for its downloads whatever comes.
  common::StopSignals stopSignals(several ? common::StopSignals::Repeat::Tell : common::StopSignals::Repeat::EndAtOnce);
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
  if (several) {
    download::station::StationSettings station;
    station.program = siblingProgramPath("vantor");
    station.arguments = slotArguments;
    station.files = paths;
    station.allDevices = args.has("--all-devices");
    station.loop = args.has("--station");
    station.choice = args.value("--device").value_or("");
    station.logPath = args.value("--log").value_or("");
    return runStation(station, json, stopSignals);
  }
  const int status = downloadToOne(paths, args, json, stopSignals.signalFlag());
  jsonOutput.reset();
  stopSignals.exitIfStopped();  // a download cut short by a signal ends by it, after its report
  return status;
}

}  // namespace vantor::cli
