#include "voicegen/voice_conversion_job.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "common/path_helpers.h"
#include "common/voice_panel_notify.h"
#include "voicegen/voice_package_writer.h"
#include "voicegen/voice_start_address.h"

namespace vantor::voicegen {
namespace {

std::atomic<bool> g_jobRunning{false};

void post(std::uint32_t code, std::int32_t value) { common::PostToVoicePanel(code, value); }

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// A job that was stopped leaves none of its encoded files behind.
int endStopped(const std::vector<std::string>& encoded) {
  for (const std::string& path : encoded) std::remove(path.c_str());
  return 0;
}

}  // namespace

VoiceJobSettings g_voiceJobSettings;

std::string encodedPathOf(const std::string& wavPath) {
  return common::ReplaceExtension(wavPath, "enc");
}

int RunVoiceConversion(const VoiceJobSettings& settings, std::uint32_t start,
                       common::MessageBoxes& boxes, const std::string& codecLibrary,
                       const std::atomic<bool>* stop) {
  const std::size_t n = settings.WavPaths.size();
  if (n < 1) {
    boxes.showMessage(kNoWavFilesMessage);
    return 0;
  }
  post(VOICE_JOB_ENABLE_OK, 0);

  std::string loadError;
  std::unique_ptr<codec::CodecLibrary> codec = codec::CodecLibrary::load(loadError, codecLibrary);
  if (!codec || codec->encoder() == nullptr) {
    boxes.showMessage(kNoEncoderMessage);
    return 0;
  }

  std::vector<std::string> encoded;
  encoded.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (stopped(stop)) return endStopped(encoded);
    encoded.push_back(encodedPathOf(settings.WavPaths[i]));
    const std::string nbit = i < settings.NbitTexts.size() ? settings.NbitTexts[i] : "4";
    const int result = codec->encode("-" + nbit, settings.WavPaths[i], encoded.back());
    if (result != 0) {
      char message[64];
      std::snprintf(message, sizeof message, "Internal Error; %d", result);
      boxes.showMessage(message);
      return 0;
    }
    post(VOICE_JOB_PROGRESS, static_cast<std::int32_t>(80.0 * static_cast<double>(i) /
                                                      static_cast<double>(n)));
  }

  if (stopped(stop)) return endStopped(encoded);
  if (!writeVoicePackage(settings, start, encoded, boxes)) return 0;
  codec.reset();  // released before the end is announced
  post(VOICE_JOB_FINISHED, static_cast<std::int32_t>(n));
  post(VOICE_JOB_ENABLE_OK, 1);
  return 1;
}

VoiceConversionJob::VoiceConversionJob(std::shared_ptr<common::MessageBoxes> boxes,
                                       std::string codecLibrary)
    : boxes_(std::move(boxes)), codecLibrary_(std::move(codecLibrary)) {}

VoiceConversionJob::~VoiceConversionJob() {
  if (worker_.joinable()) worker_.detach();
}

bool VoiceConversionJob::running() { return g_jobRunning.load(); }

bool VoiceConversionJob::start(const VoiceJobSettings& settings, std::uint32_t start) {
  bool expected = false;
  if (!g_jobRunning.compare_exchange_strong(expected, true)) {
    boxes_->showMessage(kJobRunningMessage);
    return false;
  }
  if (worker_.joinable()) worker_.join();  // the job before has ended already
  run_ = std::make_shared<Run>();
  worker_ = std::thread([settings, start, boxes = boxes_, library = codecLibrary_, run = run_] {
    run->result = RunVoiceConversion(settings, start, *boxes, library, &run->stop);
    run->done = true;
    g_jobRunning.store(false);
  });
  return true;
}

bool VoiceConversionJob::startWithAddressText(const VoiceJobSettings& settings,
                                              const std::string& addressText) {
  const std::optional<std::uint32_t> start = ParseVoiceStartAddress(addressText);
  if (!start) {
    boxes_->showMessage(voiceAddressMessage(addressText));
    return false;
  }
  return this->start(settings, *start);
}

int VoiceConversionJob::wait() {
  if (!worker_.joinable()) return run_ ? run_->result.load() : -1;
  worker_.join();
  return run_->result;
}

void VoiceConversionJob::requestStop() {
  if (run_) run_->stop = true;
}

bool VoiceConversionJob::finished() const { return !run_ || run_->done.load(); }

}  // namespace vantor::voicegen
