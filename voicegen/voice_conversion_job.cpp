#include "voicegen/voice_conversion_job.h"

#include "common/hex_text.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "common/c_text.h"
#include "common/file_error.h"
#include "common/input_file.h"
#include "common/job_paths.h"
#include "common/output_file.h"
#include "common/path_helpers.h"
#include "voicegen/voice_package_writer.h"
#include "voicegen/voice_start_address.h"

namespace vantor::voicegen {
namespace {

// The codec's failure reports of the current call on this thread. The codec hands each report
// to a plain function with no room for a context, so the job's thread points it at its text.
thread_local std::string* t_codecReport = nullptr;

void collectCodecReport(char* text, int) {
  if (t_codecReport != nullptr && text != nullptr) *t_codecReport += text;
  std::free(text);
}

// The codec's report as one line: white space at the ends removed, line breaks and tabs as
// blanks.
std::string oneLine(const std::string& report) {
  std::string line;
  for (const char c : report) {
    const bool space = c == '\n' || c == '\r' || c == '\t';
    if (space && (line.empty() || line.back() == ' ')) continue;
    line += space ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

}  // namespace

std::string encodedPathOf(const std::string& wavPath) {
  return common::ReplaceExtension(wavPath, "enc");
}

std::vector<std::string> keptEncodedPaths(const std::vector<std::string>& wavPaths) {
  std::vector<std::string> kept;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < wavPaths.size(); ++i) {
    std::string name = encodedPathOf(wavPaths[i]);
    // A name already taken gets the row's number, or the next number that is still free.
    for (std::size_t k = i + 1; taken.count(name) != 0; ++k) {
      name = common::ReplaceExtension(wavPaths[i], std::to_string(k) + ".enc");
    }
    taken.insert(name);
    kept.push_back(name);
  }
  return kept;
}

std::string checkVoiceJobFiles(const VoiceJobSettings& settings) {
  std::vector<common::JobFile> inputs;
  for (const WaveRow& row : settings.Waves) {
    const common::FileError problem = common::inputFileProblem(row.path);
    if (problem.failed()) return "The WAV file cannot be read: " + problem.message();
    inputs.push_back({row.path, "WAV file"});
  }
  const VoiceOutputPaths paths = voiceOutputPaths(settings.Waves.back().path, settings.OutputName);
  std::vector<common::JobFile> outputs = {{paths.package, "voice data package"},
                                          {paths.table, "C source table"}};
  if (!settings.TempFileClean) {
    for (const std::string& kept : keptEncodedPaths(settings.wavPaths())) outputs.push_back({kept, "encoded file"});
  }
  const std::string clash = common::checkJobPaths(inputs, outputs);
  return clash.empty() ? clash : clash + "\nNothing was written.";
}

std::string voiceTitleWarning(const std::vector<std::string>& wavPaths) {
  std::vector<std::pair<std::string, std::string>> names;
  for (const std::string& wav : wavPaths) names.emplace_back(common::GetPathTitle(wav, true), wav);
  return common::cNameWarning(names, false, "the WAV files");
}

int RunVoiceConversion(const VoiceJobSettings& settings, std::uint32_t start, VoiceJobPanel& panel,
                       const std::string& codecLibrary, const std::atomic<bool>* stop) {
  const std::size_t n = settings.Waves.size();
  if (n < 1) {
    panel.showMessage(kNoWavFilesMessage);
    return 0;
  }
  panel.setOkEnabled(false);

  if (const std::string refused = checkVoiceJobFiles(settings); !refused.empty()) {
    panel.showMessage(refused);
    return 0;
  }
  const std::vector<std::string> wavPaths = settings.wavPaths();
  if (const std::string warning = voiceTitleWarning(wavPaths); !warning.empty()) {
    panel.showWarning(warning);
  }

  std::string loadError;
  std::unique_ptr<codec::CodecLibrary> codec = codec::CodecLibrary::load(loadError, codecLibrary);
  if (!codec || codec->encoder() == nullptr) {
    // The box says what the operator has always seen; why, for whoever reads the log.
    std::fprintf(stderr, "vantor: voice conversion: %s\n",
                 loadError.empty() ? (codecLibrary + ": exports no Encoder").c_str() : loadError.c_str());
    panel.showMessage(kNoEncoderMessage);
    return 0;
  }

  // One temporary per row, removed when the job ends unless kept.
  const std::vector<std::string> kept = keptEncodedPaths(wavPaths);
  std::vector<common::TemporaryFile> temporaries(n);
  std::vector<std::string> encoded;
  encoded.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (stopped(stop)) return 0;
    const WaveRow& wav = settings.Waves[i];
    if (!temporaries[i].create(kept[i])) {
      panel.showMessage(std::string(kTmpFileMessage) + common::createFailureText(kept[i], temporaries[i].error()));
      return 0;
    }
    // The name is reserved; the codec makes the file itself, so an encoded file it did not
    // write is missing, not empty.
    ::unlink(temporaries[i].path().c_str());
    encoded.push_back(temporaries[i].path());
    std::string report;
    t_codecReport = &report;
    errno = 0;
    const int result = codec->encode("-" + std::to_string(wav.bits), wav.path, encoded.back(), collectCodecReport);
    const int codecError = errno;  // the system's reason when a write of the codec failed
    t_codecReport = nullptr;
    if (result != 0) {
      char first[64];
      std::snprintf(first, sizeof first, "Internal Error; %d", result);
      std::string reason = oneLine(report);
      if (reason.find(encoded.back()) != std::string::npos) {
        // The codec could not write the temporary (a full disk), which is gone now: name the
        // encoded file it stood for, and why.
        reason = "Could not write \"" + kept[i] + "\": " +
                 (codecError != 0 ? common::FileError::ofErrno(kept[i], codecError).reason() : "the codec gave no reason") +
                 "\nThe voice data package was not made.";
      }
      panel.showMessage(std::string(first) + "\n" + wav.path + ": " +
                        (reason.empty() ? "the codec gave no reason" : reason));
      return 0;
    }
    panel.setProgress(static_cast<int>(80.0 * static_cast<double>(i) / static_cast<double>(n)));
  }

  if (!writeVoicePackage(settings, start, encoded, panel, stop, &panel)) return 0;
  if (!settings.TempFileClean) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!temporaries[i].renameIntoPlace()) {
        panel.showWarning("Warning: the encoded file could not be kept: " + kept[i]);
      }
    }
  }
  codec.reset();  // released before the end is announced
  panel.jobFinished(static_cast<int>(n));
  panel.setOkEnabled(true);
  return 1;
}

VoiceConversionJob::VoiceConversionJob(std::shared_ptr<VoiceJobPanel> panel, std::string codecLibrary)
    : panel_(std::move(panel)), codecLibrary_(std::move(codecLibrary)) {}

bool VoiceConversionJob::start(const VoiceJobSettings& settings, std::uint32_t start) {
  // The job works on its own copy, and keeps its panel and library name alive while it runs.
  const bool started = runner_.start([settings, start, panel = panel_, library = codecLibrary_](const std::atomic<bool>& stop) {
    return RunVoiceConversion(settings, start, *panel, library, &stop);
  });
  if (!started) panel_->showMessage(kJobRunningMessage);
  return started;
}

bool VoiceConversionJob::startWithAddressText(const VoiceJobSettings& settings,
                                              const std::string& addressText) {
  const std::optional<std::uint32_t> start = common::parseHexAddress(addressText);
  if (!start) {
    panel_->showMessage(voiceAddressMessage(addressText));
    return false;
  }
  return this->start(settings, *start);
}

}  // namespace vantor::voicegen
