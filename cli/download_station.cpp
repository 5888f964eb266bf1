#include "cli/download_station.h"

#include <cstdio>
#include <sstream>

#include "cli/command.h"

namespace vantor::cli {
namespace {

using download::station::DeviceEvent;
using download::station::DeviceRecord;
using download::station::SlotRecord;
using download::station::StationDevice;
using download::station::StationTally;

std::string summaryText(const StationTally& tally) {
  std::string failed;
  for (const auto& path : tally.failedPaths) failed += (failed.empty() ? "" : ", ") + path;
  return "vantor download: " + std::to_string(tally.done + tally.failed) + " device(s): " + std::to_string(tally.done) +
         " done, " + std::to_string(tally.failed) + " failed" + (failed.empty() ? "" : " (" + failed + ")");
}

std::string stoppingText(int request, std::size_t running) {
  const std::string count = std::to_string(running) + " download(s)";
  if (request == 1) return "Stopping: " + count + " end at a chunk boundary, then the station ends";
  return "Still stopping: waiting for " + count + " to end at a chunk boundary, so that each device's log line says what it holds";
}

std::string severalText(const std::string& choice, const std::vector<StationDevice>& devices) {
  std::string paths;
  for (const auto& d : devices) paths += (paths.empty() ? "" : ", ") + d.path;
  return "vantor download: several devices match " + choice + " (" + paths +
         "); none is served: choose one with --device path:PATH or serial:SERIAL";
}

const char* const kWaiting = "Waiting for a device (Ctrl-C ends the station)...";

// The station as lines of text: its notices on standard output, problems on standard error.
class TextStation : public download::station::StationObserver {
 public:
  void logRefused(const std::string& error) override { problem("vantor download: the log cannot be used: " + error); }
  void noDevice() override { problem("vantor download: no device"); }
  void busUnreadable(const std::string& detail) override { problem("vantor download: the bus cannot be read: " + detail); }
  void choiceMatchesSeveral(const std::string& choice, const std::vector<StationDevice>& devices) override {
    problem(severalText(choice, devices));
  }
  void waiting() override { say(kWaiting); }
  void started(const StationDevice& d) override { say(name(d) + ": download started"); }
  void cannotStart(const StationDevice& d, const std::string& why) override {
    problem(name(d) + ": cannot start its download: " + why);
  }
  void message(const StationDevice& d, const std::string&, const std::string& text, bool) override {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) problem("[" + d.path + "] " + line);
    }
  }
  void slotResult(const StationDevice& d, const SlotRecord& r) override {
    if (!r.sent) problem("[" + d.path + "] vantor download: " + r.reason);
  }
  void output(const StationDevice& d, const std::string& line, bool error) override {
    if (error) return problem("[" + d.path + "] " + line);
    say("[" + d.path + "] " + line);
  }
  void ended(const StationDevice& d, const DeviceRecord& record, bool next) override {
    say("[" + d.path + "] " + (record.ok ? "done" : "failed") + (next ? "; unplug it for the next one" : ""));
  }
  void logFailed(const StationDevice& d, const std::string& error) override {
    problem("vantor download: cannot log [" + d.path + "]: " + error +
            "; the log ends with its last complete line, and no further device is served");
  }
  void stopping(int request, std::size_t running) override { problem(stoppingText(request, running)); }
  void finished(const StationTally& tally) override { say(summaryText(tally)); }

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
class JsonStation : public download::station::StationObserver {
 public:
  explicit JsonStation(JsonProgress& json) : json_(json) {}

  void logRefused(const std::string& error) override { json_.message("vantor download: the log cannot be used: " + error, true); }
  void noDevice() override { json_.message("vantor download: no device", true); }
  void busUnreadable(const std::string& detail) override {
    json_.message("vantor download: the bus cannot be read: " + detail, true);
  }
  void choiceMatchesSeveral(const std::string& choice, const std::vector<StationDevice>& devices) override {
    json_.message(severalText(choice, devices), true);
  }
  void waiting() override { json_.message(kWaiting, false); }
  void started(const StationDevice& d) override { json_.event("started", device(d)); }
  void cannotStart(const StationDevice& d, const std::string& why) override {
    message(d, "cannot start its download: " + why, true);
  }
  void event(const StationDevice& d, const DeviceEvent& e) override {
    std::string fields = device(d);
    for (const auto& f : e.fields) {
      if (f.name == "device" || f.name == "serial") continue;  // the station names the device
      fields += "," + jsonString(f.name) + ":" + f.json;
    }
    json_.event(e.name, fields);
  }
  void output(const StationDevice& d, const std::string& line, bool error) override {
    if (error) return message(d, line, false);  // whatever else its standard error held
    std::printf("[%s] %s\n", d.path.c_str(), line.c_str());
    std::fflush(stdout);
  }
  void ended(const StationDevice& d, const DeviceRecord& record, bool) override {
    json_.event("ended", device(d) + ",\"ok\":" + (record.ok ? "true" : "false"));
  }
  void logFailed(const StationDevice& d, const std::string& error) override {
    message(d, "cannot log it: " + error + "; the log ends with its last complete line, and no further device is served", true);
  }
  void stopping(int request, std::size_t running) override { json_.message(stoppingText(request, running), false); }
  void finished(const StationTally& tally) override {
    json_.event("summary", "\"done\":" + std::to_string(tally.done) + ",\"failed\":" + std::to_string(tally.failed));
  }

 private:
  static std::string device(const StationDevice& d) {
    return "\"device\":" + jsonString(d.path) + ",\"serial\":" + jsonString(d.serial);
  }
  void message(const StationDevice& d, const std::string& text, bool error) {
    json_.event("message", std::string("\"level\":") + (error ? "\"error\"" : "\"info\"") + "," + device(d) +
                               ",\"text\":" + jsonString(text));
  }
  JsonProgress& json_;
};

}  // namespace

int runStation(const download::station::StationSettings& settings, JsonProgress* json, common::StopSignals& signals) {
  TextStation text;
  std::unique_ptr<JsonStation> events;
  if (json != nullptr) events = std::make_unique<JsonStation>(*json);
  download::station::StationObserver& observer = events ? static_cast<download::station::StationObserver&>(*events) : text;
  if (!settings.release.empty()) {  // which release every device is given
    if (json != nullptr) {
      json->event("bundle", download::station::releaseFields(settings.release));
    } else {
      std::printf("%s\n", download::station::releaseLine(settings.release).c_str());
      if (!settings.release.signature.empty()) std::printf("Release %s\n", settings.release.signature.c_str());
      std::fflush(stdout);
    }
  }
  download::station::Station station(settings, observer);
  signals.onStop([&station] { station.requestStop(); });
  const bool ok = station.run();
  signals.onStop(nullptr);
  return ok ? kExitOk : kExitFailed;
}

}  // namespace vantor::cli
