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

#include "cli/args.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/progress_json.h"
#include "common/archive_exception.h"
#include "common/hex_text.h"
#include "common/message_boxes.h"
#include "common/path_helpers.h"
#include "common/stop_signals.h"
#include "common/voice_panel_notify.h"
#include "common/wave_sample_rate.h"
#include "voicegen/voice_conversion_job.h"
#include "voicegen/voice_package_writer.h"
#include "voicegen/voice_start_address.h"
#include "voicegen/wave_info.h"
#include "voicegen/wave_stereo_check.h"

namespace vantor::cli {
namespace {

using voicegen::VoiceJobSettings;

// Set with --progress=json: messages and progress go to standard error as JSON lines.
JsonProgress* g_json = nullptr;

// A message of the command itself on standard error (a JSON line with --progress=json).
void say(const std::string& text) {
  if (g_json != nullptr) return g_json->message(text, true);
  std::fprintf(stderr, "%s\n", text.c_str());
}

class StderrBoxes : public common::MessageBoxes {
 public:
  void showMessage(const std::string& text) override { show(text, true); }
  void showWarning(const std::string& text) override { show(text, false); }
  void show(const std::string& text, bool error) {
    if (g_json != nullptr) return g_json->message(text, error);
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "%s%s\n", atLineStart_ ? "" : "\n", line.c_str());
    atLineStart_ = true;
  }
  bool atLineStart_ = true;
};

// Stands in for the voice data panel: draws the progress bar and remembers the end.
class TerminalPanel : public common::VoicePanelTarget {
 public:
  explicit TerminalPanel(StderrBoxes& boxes)
      : boxes_(boxes), bar_(g_json == nullptr && ::isatty(STDERR_FILENO) == 1) {}
  bool post(std::uint32_t w, std::int32_t l) override {
    if (w == voicegen::VOICE_JOB_FINISHED) {
      finishedFiles = l;
      if (bar_) std::fprintf(stderr, "\n");
      boxes_.atLineStart_ = true;
    } else if (w == voicegen::VOICE_JOB_PROGRESS && g_json != nullptr) {
      g_json->progress(l);
    } else if (w == voicegen::VOICE_JOB_PROGRESS && bar_) {
      const int filled = l < 0 ? 0 : (l > 100 ? 40 : static_cast<int>(l) * 40 / 100);
      std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                   40 - filled, "", static_cast<int>(l));
      std::fflush(stderr);
      boxes_.atLineStart_ = false;
    }
    return true;
  }
  std::atomic<int> finishedFiles{-1};

 private:
  StderrBoxes& boxes_;
  bool bar_;
};

int usage(const std::string& message) {
  if (g_json != nullptr) {
    g_json->message("vantor voice: " + message, true);
    return kExitUsage;
  }
  std::fprintf(stderr, "vantor voice: %s\n", message.c_str());
  printCommandHelp(*findCommand("voice"), true);
  return kExitUsage;
}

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
bool addWave(const std::string& arg, VoiceJobSettings& settings) {
  std::string path, nbit;
  splitBits(arg, path, nbit);
  path = std::filesystem::absolute(path).lexically_normal().string();
  const voicegen::WaveFileLook look = voicegen::LookAtWaveFile(path);
  switch (look.look) {
    case voicegen::WaveLook::CannotOpen:
      say(voicegen::cannotOpenMessage(path, look.reason));
      return false;
    case voicegen::WaveLook::TooShort:
      say(voicegen::tooShortMessage(path));
      return false;
    case voicegen::WaveLook::Stereo:
      say(voicegen::stereoMessage(path));
      return false;
    case voicegen::WaveLook::Readable:
      break;
  }
  try {
    settings.FreqTexts.push_back(std::to_string(common::ReadWaveSampleRate(path)));
  } catch (const common::ArchiveException& e) {
    say("vantor voice: " + path + ": " + e.what());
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
  static JsonProgress jsonLines(stderr, "voice");
  g_json = wantsJsonProgress(argc, argv) ? &jsonLines : nullptr;
  if (!args.ok()) return usage(args.error());
  if (args.has("--progress") && args.value("--progress") != "json") return usage("--progress takes json");
  if (args.positional().empty()) return usage("no WAV file given");

  VoiceJobSettings settings;
  const std::string flash = args.value("--flash").value_or("serial");
  const std::string port = args.value("--port").value_or("usb");
  if (flash != "serial" && flash != "nand") return usage("--flash takes serial or nand");
  if (port != "usb" && port != "uart") return usage("--port takes usb or uart");
  settings.FlashNand = flash == "nand" ? 1 : 0;
  settings.PortUart = port == "uart" ? 1 : 0;
  settings.SaveFreqNbit = args.has("--save-freq-nbit") ? 1 : 0;
  settings.TempFileClean = args.has("--keep-temp") ? 0 : 1;
  settings.OutputName = args.value("--output").value_or(settings.OutputName);
  if (settings.OutputName.empty()) return usage("--output needs a file name");

  const std::string addressText = args.value("--address").value_or("0");
  if (!common::parseHexAddress(addressText)) {
    say(voicegen::voiceAddressMessage(addressText));
    return kExitUsage;
  }
  for (const std::string& arg : args.positional()) {
    if (!addWave(arg, settings)) return kExitFailed;
  }

  auto boxes = std::make_shared<StderrBoxes>();
  auto panel = std::make_shared<TerminalPanel>(*boxes);
  common::StopSignals stopSignals;  // before the job's thread, so it never takes the signals
  common::g_hVoicePanelWnd.set(panel);
  voicegen::VoiceConversionJob job(boxes);
  stopSignals.onStop([&job] { job.requestStop(); });
  const bool started = job.startWithAddressText(settings, addressText);
  const int result = started ? job.wait() : 0;
  common::g_hVoicePanelWnd.clear();
  if (stopSignals.stopped() && result != 1) {
    say("vantor voice: stopped; nothing was written");
    stopSignals.exitIfStopped();
  }
  if (result != 1) return kExitFailed;

  const voicegen::VoiceOutputPaths out = voicegen::voiceOutputPaths(settings.WavPaths.back(), settings.OutputName);
  const auto absolute = [](const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); };
  std::printf("%d file(s) converted\npackage: %s\ntable: %s\n", panel->finishedFiles.load(),
              absolute(out.package).c_str(), absolute(out.table).c_str());
  if (settings.TempFileClean == 0) {
    for (const std::string& kept : voicegen::keptEncodedPaths(settings.WavPaths)) {
      std::printf("encoded: %s\n", kept.c_str());
    }
  }
  return kExitOk;
}

}  // namespace vantor::cli
