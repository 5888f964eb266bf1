// vantor download [--fw F] [--db F] [--voice F] [--font F | --bundle FILE]
//                 [--device D | --all-devices] [--wait[=SECONDS]] [--station] [--log FILE]
//                 [--progress=json]: the download engine on a terminal.
//
// With --bundle the slots are a release bundle's members, streamed from the archive. The bundle
// is checked whole before anything else happens (before the log is opened, before any device is
// chosen). A station or a download to every device checks it once, here, and hands each
// device's download what the check found (--bundle-verified, bundle/bundle_reader.h): that
// download makes sure the archive is still the one checked (size, modification time, manifest)
// without reading it whole again, and checks each member's bytes against the manifest as it
// sends them, as every download from a bundle does.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/bundle_progress.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/device_choice.h"
#include "cli/device_wait.h"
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
#include "release/release_slots.h"
#include "release/station_settings.h"

namespace vantor::cli {
namespace {

// Opens the bundle of --bundle: checked whole (a bar on a terminal, named so that it is not
// taken for a slot's transfer, none under --quiet; no events, which would look like the slots'
// progress), or as --bundle-verified says it was checked. A refusal is said here; false then.
bool openBundleOf(release::DownloadSlots& slots, bool quiet, JsonProgress* json, const common::StopSignals& stop) {
  BundleProgress progress(nullptr, stop);
  if (quiet) progress.hide();
  std::string refusal;
  const bool opened = release::openReleaseBundle(slots, progress.checking(), refusal);
  progress.end();
  if (opened) return true;
  const std::string text = "vantor download: the bundle is refused: " + refusal;
  if (json != nullptr) json->message(text, true);
  else std::fprintf(stderr, "%s\n", text.c_str());
  return false;
}

// The device a single download goes to, for its log line: the chosen one, or the only one.
download::station::StationDevice deviceToLog() {
  const rz8usb::Config config = rz8usb::readConfig();
  std::string error;
  const auto chosen = rz8usb::chooseDevice(config, rz8usb::listDevices(config), error);
  if (!chosen) return {config.select, ""};
  return {chosen->path, chosen->serial};
}

int downloadToOne(const release::DownloadSlots& slots, const Args& args, JsonProgress* json, const std::atomic<int>& stop,
                  const std::optional<std::optional<std::chrono::seconds>>& wait) {
  const std::array<std::string, download::kSlotCount>& paths = slots.names;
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
  bool present = download::probeDevice(transport);
  if (!present && wait) {
    const std::string text = "vantor download: waiting for the device (Ctrl-C ends the wait)";
    if (json != nullptr) json->message(text, false);
    else if (!args.has("--quiet")) std::fprintf(stderr, "%s\n", text.c_str());
    present = waitForDevice(transport, *wait, stop);
  }
  DownloadConsolePanel panel(paths, present, stdout, stderr, json, &stop);
  if (args.has("--quiet")) panel.hideProgress();
  if (slots.bundle) panel.announceRelease(slots.release());
  const download::station::StationDevice device = log.isOpen() ? deviceToLog() : download::station::StationDevice{};
  download::DownloadEngine engine(panel, transport);
  engine.setSlotSource(slots.bundle.get());
  const download::DownloadResult result = engine.run();
  if (log.isOpen()) {
    std::string error;
    auto record = download::station::recordOf(device.path, device.serial, paths, result);
    record.release = slots.release();
    if (!log.append(download::station::recordLine(record), error)) {
      panel.note("cannot write the log " + error + "; it ends with its last complete line");
      return kExitFailed;
    }
  }
  return result.anyFailed() ? kExitFailed : kExitOk;
}

}  // namespace

int runDownload(int argc, char** argv) {
  const Args args(argc, argv, optionRules("download"));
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
  std::optional<std::optional<std::chrono::seconds>> wait;
  if (const auto value = args.value("--wait")) {
    if (several) return usage("--wait is for a download to one device", false);
    wait = readWaitLimit(*value);
    // "--wait=" is a number left out, not a wait without limit ("--wait" alone).
    if (!wait || args.emptyAfterEquals("--wait")) return usage("--wait takes a whole number of seconds: --wait=30", false);
  }
  release::DownloadSlots slots;
  if (const std::string error = release::readSlots(args, slots); !error.empty()) return usage(error, false);
  if (!deviceSettingReadable("download", json)) return kExitFailed;
  if (!slots.any()) return usage("nothing to download", true);
  // The bundle is checked before anything is written or sent.
  if (slots.fromBundle() && !openBundleOf(slots, args.has("--quiet"), json, stopSignals)) {
    jsonOutput.reset();
    stopSignals.exitIfStopped();
    return kExitFailed;
  }

  applyDeviceChoice(args.value("--device"));
  if (several) {
    download::station::StationSettings station = release::stationSettings(slots, siblingProgramPath("vantor"));
    station.allDevices = args.has("--all-devices");
    station.loop = args.has("--station");
    station.choice = args.value("--device").value_or("");
    station.logPath = args.value("--log").value_or("");
    return runStation(station, json, stopSignals);
  }
  const int status = downloadToOne(slots, args, json, stopSignals.signalFlag(), wait);
  jsonOutput.reset();
  stopSignals.exitIfStopped();  // a download cut short by a signal ends by it, after its report
  return status;
}

}  // namespace vantor::cli
