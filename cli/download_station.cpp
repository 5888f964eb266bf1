/*
 * Turns the station's reports into the command's output, as text lines or as JSON events.
 * runStation picks a printer, announces the release, runs a Station that sends each report to that
 * printer, and routes stop signals to requestStop() while run() goes. Both printers first try
 * stationProblem, so the station's own stopping problems read the same in both forms. Each printer
 * then handles the remaining report kinds through one std::visit; kinds it has no branch for fall
 * to a generic lambda that prints nothing.
 */
#include "cli/download_station.h"

#include <cstdio>
#include <sstream>

#include "cli/command.h"
#include "download/station/station_texts.h"

namespace vantor::cli {
namespace {

namespace report = download::station::report;
using download::station::ReportVisitor;
using download::station::StationDevice;
using download::station::StationReport;
using download::station::StationTally;

// The command line's sentences, as text and as JSON messages alike.
std::string summaryText(const StationTally& tally) {
  std::string failed;
  for (const auto& path : tally.failedPaths) failed += (failed.empty() ? "" : ", ") + path;
  // For example, 3 done and 2 failed on a and b gives "vantor download: 5 device(s): 3 done, 2
  // failed (a, b)".
  return "vantor download: " + std::to_string(tally.done + tally.failed) + " device(s): " + std::to_string(tally.done) +
         " done, " + std::to_string(tally.failed) + " failed" + (failed.empty() ? "" : " (" + failed + ")");
}

std::string stoppingText(int request, std::size_t running) {
  // The first stop request gets the station's own sentence. Any later request gets the "Still
  // stopping" text.
  if (request == 1) return download::station::stoppingText(running) + ", then the station ends";
  return "Still stopping: waiting for " + std::to_string(running) +
         " download(s) to end at a chunk boundary, so that each device's log line says what it holds";
}

std::string severalText(const std::string& choice, const std::vector<StationDevice>& devices) {
  std::string paths;
  for (const auto& d : devices) paths += (paths.empty() ? "" : ", ") + d.path;
  return "vantor download: " + download::station::severalMatchText(choice, paths) +
         ": choose one with --device path:PATH or serial:SERIAL";
}

// The station's own problems that stop it, as the command says them; empty for other reports.
std::string stationProblem(const StationReport& r) {
  // The generic lambda matches every other alternative. It loses to an exact non-template lambda
  // when one exists, so only the four kinds named here yield text.
  return std::visit(ReportVisitor{
                        [](const report::LogRefused& p) { return "vantor download: " + download::station::logRefusedText(p.error); },
                        [](const report::NoDevice&) { return std::string("vantor download: no device"); },
                        [](const report::BusUnreadable& p) {
                          return "vantor download: " + download::station::busUnreadableText(p.detail);
                        },
                        [](const report::ChoiceMatchesSeveral& p) { return severalText(p.choice, p.devices); },
                        [](const auto&) { return std::string(); },
                    },
                    r);
}

const char* const kWaiting = "Waiting for a device (Ctrl-C ends the station)...";

// The station as lines of text: its notices on standard output, problems on standard error.
class TextPrinter {
 public:
  void operator()(const StationReport& r) const {
    // A station problem is printed on standard error, and the report goes no further.
    if (const std::string text = stationProblem(r); !text.empty()) return problem(text);
    std::visit(
        ReportVisitor{
            [](const report::Waiting&) { say(kWaiting); },
            [](const report::Started& p) { say(name(p.device) + ": download started"); },
            [](const report::CannotStart& p) {
              problem(name(p.device) + ": " + download::station::cannotStartText(p.why));
            },
            [](const report::Message& p) {
              // A message may span several lines. Each non-empty line is printed separately, led
              // by the device path.
              std::istringstream lines(p.text);
              for (std::string line; std::getline(lines, line);) {
                if (!line.empty()) problem("[" + p.device.path + "] " + line);
              }
            },
            [](const report::SlotResult& p) {
              // Only a failed slot is printed here; a device's overall outcome is said when its
              // Ended report arrives.
              if (!p.result.sent) problem("[" + p.device.path + "] vantor download: " + p.result.reason);
            },
            [](const report::Output& p) {
              if (p.error) return problem("[" + p.device.path + "] " + p.line);
              say("[" + p.device.path + "] " + p.line);
            },
            [](const report::Lingered& p) {
              problem("[" + p.device.path + "] vantor download: " + download::station::lingeredText(p.seconds));
            },
            [](const report::Ended& p) {
              // next adds the hint that the following device comes after this one is unplugged.
              say("[" + p.device.path + "] " + (p.record.ok ? "done" : "failed") +
                  (p.next ? "; unplug it for the next one" : ""));
            },
            [](const report::LogFailed& p) {
              problem("vantor download: cannot log [" + p.device.path + "]: " + p.error + "; " +
                      download::station::kLogEnds);
            },
            [](const report::Stopping& p) { problem(stoppingText(p.request, p.running)); },
            [](const report::Finished& p) { say(summaryText(p.tally)); },
            [](const auto&) {},
        },
        r);
  }

 private:
  static std::string name(const StationDevice& d) {
    return "[" + d.path + "]" + (d.serial.empty() ? "" : " serial " + d.serial);
  }
  static void say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
  }
  static void problem(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
};

// The station as JSON events: each device's own passed on with its device, the station's own.
class JsonPrinter {
 public:
  explicit JsonPrinter(JsonProgress& json) : json_(json) {}

  void operator()(const StationReport& r) const {
    // A station problem becomes a plain JSON message, without a device.
    if (const std::string text = stationProblem(r); !text.empty()) return json_.message(text, true);
    std::visit(
        ReportVisitor{
            [this](const report::Waiting&) { json_.message(kWaiting, false); },
            [this](const report::Started& p) { json_.event("started", device(p.device)); },
            [this](const report::CannotStart& p) {
              message(p.device, download::station::cannotStartText(p.why), true);
            },
            [this](const report::Event& p) {
              // The event starts from the station's device and serial fields, and every other
              // field is copied from the child's event.
              common::JsonObject fields = device(p.device);
              for (const auto& [name, value] : p.event.fields.items()) {
                if (name == "device" || name == "serial") continue;  // the station names the device
                fields[name] = value;
              }
              json_.event(p.event.name, fields);
            },
            [this](const report::Output& p) {
              if (p.error) return message(p.device, p.line, false);  // whatever else its standard error held
              // Standard output lines are relayed as plain "[PATH] " text, not as JSON.
              std::printf("[%s] %s\n", p.device.path.c_str(), p.line.c_str());
              std::fflush(stdout);
            },
            [this](const report::Lingered& p) {
              message(p.device, download::station::lingeredText(p.seconds), true);
            },
            [this](const report::Ended& p) {
              common::JsonObject fields = device(p.device);
              fields["ok"] = p.record.ok;
              json_.event("ended", fields);
            },
            [this](const report::LogFailed& p) {
              message(p.device, "cannot log it: " + p.error + "; " + download::station::kLogEnds, true);
            },
            [this](const report::Stopping& p) { json_.message(stoppingText(p.request, p.running), false); },
            [this](const report::Finished& p) {
              // The summary gives only the counts; failed paths appear in each device's own
              // "ended" event.
              json_.event("summary", common::JsonObject{{"done", p.tally.done}, {"failed", p.tally.failed}});
            },
            [](const auto&) {},  // the events above carry the slots' progress, messages and results
        },
        r);
  }

 private:
  static common::JsonObject device(const StationDevice& d) {
    return common::JsonObject{{"device", d.path}, {"serial", d.serial}};
  }
  void message(const StationDevice& d, const std::string& text, bool error) const {
    // The message's fields are, in order, the level, the device, then the text.
    common::JsonObject fields{{"level", error ? "error" : "info"}};
    fields.update(device(d));
    fields["text"] = text;
    json_.event("message", fields);
  }
  JsonProgress& json_;
};

}  // namespace

int runStation(const download::station::StationSettings& settings, JsonProgress* json, common::StopSignals& signals,
               const download::station::DeviceBus& bus) {
  // StationSink takes either printer. The printer is chosen once, so all of a run's output is in
  // one form.
  download::station::StationSink printer;
  if (json != nullptr) {
    printer = JsonPrinter(*json);
  } else {
    printer = TextPrinter();
  }
  // The release is announced once, before any device is handled.
  if (!settings.release.empty()) {  // which release every device is given
    if (json != nullptr) {
      json->event("bundle", download::station::releaseJson(settings.release));
    } else {
      std::printf("%s\n", download::station::releaseLine(settings.release).c_str());
      if (!settings.release.signature.empty()) std::printf("Release %s\n", settings.release.signature.c_str());
      std::fflush(stdout);
    }
  }
  download::station::Station station(settings, printer, bus);
  // The handler holds station by reference. It is cleared after run() returns, so no later signal
  // reaches the station once it is gone.
  signals.onStop([&station] { station.requestStop(); });
  const bool ok = station.run();
  signals.onStop(nullptr);
  // The exit code gives only whether run() reported success.
  return ok ? kExitOk : kExitFailed;
}

}  // namespace vantor::cli
