// vantor voice: the voice conversion job from the command line. Each WAV file is admitted as
// the voice data panel admits a file it lists (admitWaveFile), then the same job
// runs with the panel's defaults unless an option says otherwise. The job's messages go to
// standard error, a progress bar too when that is a terminal, and the output paths to standard
// output. SIGINT and SIGTERM stop the job; it removes its temporaries and nothing partial is
// left under an output's name.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/json_output.h"
#include "cli/terminal_progress.h"
#include "common/hex_text.h"
#include "common/path_helpers.h"
#include "common/stop_signals.h"
#include "voicegen/voice_conversion_job.h"
#include "voicegen/voice_job_panel.h"
#include "voicegen/voice_package_writer.h"
#include "voicegen/voice_start_address.h"
#include "voicegen/wave_admission.h"

namespace vantor::cli {
namespace {

using voicegen::VoiceJobSettings;

// Stands in for the voice data panel: the job's message boxes are lines on standard error (or
// JSON message events), its progress a bar, and its end is remembered.
class TerminalPanel : public voicegen::VoiceJobPanel {
 public:
  TerminalPanel(JsonProgress* json, TerminalProgress& bar) : json_(json), bar_(bar) {}
  void showMessage(const std::string& text) override { show(text, true); }
  void showWarning(const std::string& text) override { show(text, false); }
  void setOkEnabled(bool) override {}
  void setProgress(int percent) override {
    if (json_ != nullptr) json_->progress(percent);
    else bar_.show("voice", percent);
  }
  void jobFinished(int fileCount) override {
    finishedFiles = fileCount;
    bar_.end();
  }
  std::atomic<int> finishedFiles{-1};

 private:
  void show(const std::string& text, bool error) {
    if (json_ != nullptr) return json_->message(text, error);
    bar_.end();
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "%s\n", line.c_str());
  }

  JsonProgress* json_;
  TerminalProgress& bar_;
};

int usage(const std::string& message, JsonProgress* json) { return usageError("voice", message, json); }

// "path", "path:4" or "path:3" into the path and its bits per code.
void splitBits(const std::string& arg, std::string& path, int& bits) {
  bits = 4;
  path = arg;
  if (arg.size() > 2 && arg[arg.size() - 2] == ':' && (arg.back() == '3' || arg.back() == '4')) {
    bits = arg.back() - '0';
    path = arg.substr(0, arg.size() - 2);
  }
}

// Adds one WAV file as the panel lists it; false (after a message) when it cannot be listed.
bool addWave(const std::string& arg, VoiceJobSettings& settings, TerminalPanel& say) {
  std::string path;
  int bits = 4;
  splitBits(arg, path, bits);
  path = common::AbsolutePath(path);
  const voicegen::WaveAdmission admission = voicegen::admitWaveFile(path, path, bits);
  if (admission.verdict != voicegen::WaveVerdict::Listed) {
    say.showMessage(admission.message);
    return false;
  }
  settings.Waves.push_back(admission.row);
  return true;
}

}  // namespace

int runVoice(int argc, char** argv) {
  const Args args(argc, argv, optionRules("voice"));
  // SIGINT and SIGTERM stop the job (made before any thread, so it never takes the signals).
  common::StopSignals stopSignals;
  std::unique_ptr<JsonOutput> jsonOutput;
  if (wantsJsonProgress(argc, argv)) jsonOutput = std::make_unique<JsonOutput>("voice");
  JsonProgress* json = jsonOutput ? &jsonOutput->json() : nullptr;
  TerminalProgress bar;
  if (args.has("--quiet")) bar.hide();
  auto panel = std::make_shared<TerminalPanel>(json, bar);
  if (!args.ok()) return usage(args.error(), json);
  if (const std::string error = progressOptionError(args); !error.empty()) return usage(error, json);
  if (args.positional().empty()) return usage("no WAV file given", json);

  VoiceJobSettings settings;
  PortAndFlash target;
  if (const std::string error = readPortAndFlash(args, target); !error.empty()) return usage(error, json);
  settings.FlashNand = target.nand;
  settings.PortUart = target.uart;
  settings.SaveFreqNbit = args.has("--save-freq-nbit");
  settings.TempFileClean = !args.has("--keep-temp");
  settings.OutputName = args.value("--output").value_or(settings.OutputName);
  if (settings.OutputName.empty()) return usage("--output needs a file name", json);

  const std::string addressText = args.value("--address").value_or("0");
  if (!common::parseHexAddress(addressText)) {
    panel->showMessage(voicegen::voiceAddressMessage(addressText));
    return kExitUsage;
  }
  for (const std::string& arg : args.positional()) {
    if (!addWave(arg, settings, *panel)) return kExitFailed;
  }

  voicegen::VoiceConversionJob job(panel);
  const bool started = job.startWithAddressText(settings, addressText);
  stopSignals.onStop([&job] { job.requestStop(); });  // at once when a signal came already
  const int result = started ? job.wait() : 0;
  stopSignals.onStop(nullptr);  // the job goes before the signal watch does
  bar.end();
  const voicegen::VoiceOutputPaths out = voicegen::voiceOutputPaths(settings.Waves.back().path, settings.OutputName);
  const auto absolute = common::AbsolutePath;
  if (stopSignals.stopped() && result != 1) {
    panel->showMessage("vantor voice: stopped; nothing was written");
    jsonOutput.reset();
    stopSignals.exitIfStopped();
  }
  if (result != 1) {
    if (json != nullptr) {
      JsonResult failed;
      failed.file = absolute(out.package);
      failed.reason = "the voice data package was not written";
      json->result(failed);
    }
    return kExitFailed;
  }

  std::printf("%d file(s) converted\npackage: %s\ntable: %s\n", panel->finishedFiles.load(),
              absolute(out.package).c_str(), absolute(out.table).c_str());
  if (json != nullptr) {
    json->result(writtenFileResult(out.package, absolute(out.package)));
    json->result(writtenFileResult(out.table, absolute(out.table)));
  }
  if (!settings.TempFileClean) {
    for (const std::string& kept : voicegen::keptEncodedPaths(settings.wavPaths())) {
      std::printf("encoded: %s\n", kept.c_str());
    }
  }
  return kExitOk;
}

}  // namespace vantor::cli
