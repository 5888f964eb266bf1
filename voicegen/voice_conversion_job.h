// The voice conversion job: encodes every WAV file of its settings with the codec library
// (loaded once for the whole job, so the codec's state carries from one file to the next),
// then writes the voice data package and its table source file beside the last WAV file (or
// where an absolute output name says). It reaches its panel only through VoiceJobPanel (OK
// state, progress, end, message boxes), so the panel, the command line and the tests drive the
// same job.
//
// Before anything is written the job checks its files: every WAV file must be a regular file,
// and neither output (nor a kept encoded file) may be a WAV file or the other output. Names
// that the C source table would not compile with are shown as a warning, and the job goes on.
//
// Each row is encoded into a temporary of its own beside its WAV file, so rows whose encoded
// names clash (the same WAV listed twice, Ding.wav beside Ding.WAV) keep their own streams.
// With "Temp file clean" the temporaries go when the job ends, whichever way; without it they
// are renamed to their kept names (keptEncodedPaths) once the package is in place.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/codec_library.h"
#include "common/job_runner.h"
#include "voicegen/voice_job_panel.h"
#include "voicegen/voice_job_settings.h"

namespace vantor::voicegen {

inline constexpr const char* kNoWavFilesMessage = "No Wav Files";
inline constexpr const char* kNoEncoderMessage = "TAVO Encoder does not exist!";
inline constexpr const char* kJobRunningMessage =
    "A voice conversion job is still running.\nWait until it has finished.";

// The encoded file of a WAV file: its path with the extension "enc", in the same letter case.
std::string encodedPathOf(const std::string& wavPath);

// The names the rows' encoded files keep when "Temp file clean" is off: encodedPathOf of each
// WAV path; a row whose name an earlier row already has gets its row number (from 1) before
// the extension: Ding.enc, then Ding.2.enc.
std::vector<std::string> keptEncodedPaths(const std::vector<std::string>& wavPaths);

// Why the job's files cannot be used (a WAV file that is no regular file, an output that is a
// WAV file or the other output), naming the file; empty when they can.
std::string checkVoiceJobFiles(const VoiceJobSettings& settings);

// The warning for names the C source table would not compile with (not a C identifier after
// upper-casing, or the same name for two files); empty when there is none.
std::string voiceTitleWarning(const std::vector<std::string>& wavPaths);

// The job itself, run on the calling thread: 1 after a complete package, 0 after a failure.
// `codecLibrary` is the library's file name (normally found by the loader's search). When
// `stop` turns true the job ends at its next step (before the next file is encoded, or while the
// package is written), without a message, leaving nothing behind.
int RunVoiceConversion(const VoiceJobSettings& settings, std::uint32_t start, VoiceJobPanel& panel,
                       const std::string& codecLibrary = codec::CodecLibrary::kFileName,
                       const std::atomic<bool>* stop = nullptr);

// The job on a thread of its own, one at a time: a second start while the first runs is refused
// with kJobRunningMessage. The voice data panels share one such job for the program's life
// (VoiceJobSession); `vantor voice` makes one. A job still running when this goes is asked to
// stop and waited for.
class VoiceConversionJob {
 public:
  // `panel`: where the job's boxes and reports go.
  explicit VoiceConversionJob(std::shared_ptr<VoiceJobPanel> panel,
                              std::string codecLibrary = codec::CodecLibrary::kFileName);

  // Copies `settings` and `start` and starts the job; false when refused.
  bool start(const VoiceJobSettings& settings, std::uint32_t start);
  // As start(), with the panel's "Address" text; a text that is no hexadecimal number is
  // refused with a message before anything is written.
  bool startWithAddressText(const VoiceJobSettings& settings, const std::string& addressText);
  // Waits for the job started last; its result (1 complete, 0 failed), -1 when none ran.
  int wait() { return runner_.wait(); }
  // As wait(), at most `limit`: true when the job has ended.
  bool waitFor(std::chrono::milliseconds limit) { return runner_.waitFor(limit); }
  // Asks the job started last to stop (see RunVoiceConversion); it ends on its own.
  void requestStop() { runner_.requestStop(); }
  bool running() const { return runner_.running(); }

 private:
  std::shared_ptr<VoiceJobPanel> panel_;
  std::string codecLibrary_;
  common::JobRunner runner_;  // last: a running job goes before what it uses
};

}  // namespace vantor::voicegen
