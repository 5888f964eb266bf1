// vantor voice: the voice conversion job from the command line. Each WAV file is looked at as
// the voice data panel looks at a file it lists (stereo test, sampling rate), then the same job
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
#include "common/archive_exception.h"
#include "common/hex_text.h"
#include "common/message_boxes.h"
#include "common/path_helpers.h"
#include "common/stop_signals.h"
#include "voicegen/voice_panel_notify.h"
#include "voicegen/wave_sample_rate.h"
#include "voicegen/voice_conversion_job.h"
#include "voicegen/voice_package_writer.h"
#include "voicegen/voice_start_address.h"
#include "voicegen/wave_info.h"
#include "voicegen/wave_stereo_check.h"

namespace vantor::cli {
namespace {

using voicegen::VoiceJobSettings;

// The job's message boxes: lines on standard error, or JSON message events.
class StderrBoxes : public common::MessageBoxes {
 public:
  StderrBoxes(JsonProgress* json, TerminalProgress& bar) : json_(json), bar_(bar) {}
  void showMessage(const std::string& text) override { show(text, true); }
  void showWarning(const std::string& text) override { show(text, false); }
  void show(const std::string& text, bool error) {
    if (json_ != nullptr) return json_->message(text, error);
    bar_.end();
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "%s\n", line.c_str());
  }

 private:
  JsonProgress* json_;
  TerminalProgress& bar_;
};

// Stands in for the voice data panel: shows the progress and remembers the end.
class TerminalPanel : public voicegen::VoicePanelTarget {
 public:
  TerminalPanel(JsonProgress* json, TerminalProgress& bar) : json_(json), bar_(bar) {}
  bool post(std::uint32_t w, std::int32_t l) override {
    if (w == voicegen::VOICE_JOB_FINISHED) {
      finishedFiles = l;
      bar_.end();
    } else if (w == voicegen::VOICE_JOB_PROGRESS) {
      if (json_ != nullptr) json_->progress(l);
      else bar_.show("voice", l);
    }
    return true;
  }
  std::atomic<int> finishedFiles{-1};

 private:
  JsonProgress* json_;
  TerminalProgress& bar_;
};

int usage(const std::string& message, JsonProgress* json) { return usageError("voice", message, json); }

// "path", "path:4" or "path:3" into the path and its bits per code.
void splitBits(const std::string& arg, std::string& path, std::string& nbit) {
  nbit = "4";
  path = arg;
  if (arg.size() > 2 && arg[arg.size() - 2] == ':' && (arg.back() == '3' || arg.back() == '4')) {
    nbit = arg.substr(arg.size() - 1);
    path = arg.substr(0, arg.size() - 2);
  }
}

// Adds one WAV file as the panel lists it; false (after a message) when it cannot be listed.
bool addWave(const std::string& arg, VoiceJobSettings& settings, StderrBoxes& say) {
  std::string path, nbit;
  splitBits(arg, path, nbit);
  path = common::AbsolutePath(path);
  const voicegen::WaveFileLook look = voicegen::LookAtWaveFile(path);
  switch (look.look) {
    case voicegen::WaveLook::CannotOpen:
      say.showMessage(voicegen::cannotOpenMessage(path, look.reason));
      return false;
    case voicegen::WaveLook::TooShort:
      say.showMessage(voicegen::tooShortMessage(path));
      return false;
    case voicegen::WaveLook::Stereo:
      say.showMessage(voicegen::stereoMessage(path));
      return false;
    case voicegen::WaveLook::Readable:
      break;
  }
  try {
    settings.FreqTexts.push_back(std::to_string(voicegen::ReadWaveSampleRate(path)));
  } catch (const common::ArchiveException& e) {
    say.showMessage("vantor voice: " + path + ": " + e.what());
    return false;
  }
  settings.WavPaths.push_back(path);
  settings.NbitTexts.push_back(nbit);
  return true;
}

}  // namespace

int runVoice(int argc, char** argv) {
  const Args args(argc, argv,
                  {{"--address", true}, {"--flash", true}, {"--port", true},
                   {"--save-freq-nbit", false}, {"--keep-temp", false}, {"--output", true},
                   {"--progress", true}});
  // SIGINT and SIGTERM stop the job (made before any thread, so it never takes the signals).
  common::StopSignals stopSignals;
  std::unique_ptr<JsonOutput> jsonOutput;
  if (wantsJsonProgress(argc, argv)) jsonOutput = std::make_unique<JsonOutput>("voice");
  JsonProgress* json = jsonOutput ? &jsonOutput->json() : nullptr;
  TerminalProgress bar;
  auto boxes = std::make_shared<StderrBoxes>(json, bar);
  if (!args.ok()) return usage(args.error(), json);
  if (const std::string error = progressOptionError(args); !error.empty()) return usage(error, json);
  if (args.positional().empty()) return usage("no WAV file given", json);

  VoiceJobSettings settings;
  PortAndFlash target;
  if (const std::string error = readPortAndFlash(args, target); !error.empty()) return usage(error, json);
  settings.FlashNand = target.nand ? 1 : 0;
  settings.PortUart = target.uart ? 1 : 0;
  settings.SaveFreqNbit = args.has("--save-freq-nbit") ? 1 : 0;
  settings.TempFileClean = args.has("--keep-temp") ? 0 : 1;
  settings.OutputName = args.value("--output").value_or(settings.OutputName);
  if (settings.OutputName.empty()) return usage("--output needs a file name", json);

  const std::string addressText = args.value("--address").value_or("0");
  if (!common::parseHexAddress(addressText)) {
    boxes->showMessage(voicegen::voiceAddressMessage(addressText));
    return kExitUsage;
  }
  for (const std::string& arg : args.positional()) {
    if (!addWave(arg, settings, *boxes)) return kExitFailed;
  }

  auto panel = std::make_shared<TerminalPanel>(json, bar);
  voicegen::VoiceConversionJob job(boxes, panel);
  stopSignals.onStop([&job] { job.requestStop(); });
  const bool started = job.startWithAddressText(settings, addressText);
  const int result = started ? job.wait() : 0;
  stopSignals.onStop(nullptr);  // the job goes before the signal watch does
  bar.end();
  const voicegen::VoiceOutputPaths out = voicegen::voiceOutputPaths(settings.WavPaths.back(), settings.OutputName);
  const auto absolute = common::AbsolutePath;
  if (stopSignals.stopped() && result != 1) {
    boxes->showMessage("vantor voice: stopped; nothing was written");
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
  if (settings.TempFileClean == 0) {
    for (const std::string& kept : voicegen::keptEncodedPaths(settings.WavPaths)) {
      std::printf("encoded: %s\n", kept.c_str());
    }
  }
  return kExitOk;
}

}  // namespace vantor::cli
