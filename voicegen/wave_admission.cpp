/*
 * Decides whether a WAV file may be listed by reading its header once and testing it in a fixed
 * order. The file must open, be at least 24 bytes long, carry a RIFF WAVE header with a complete
 * fmt chunk, be mono, PCM and 8 or 16 bits, and have a data chunk. The first test that fails
 * returns its verdict and message. Only a file that passes every test comes back as Listed, with
 * its row and length.
 */
#include "voicegen/wave_admission.h"

#include "voicegen/wave_header.h"

namespace vantor::voicegen {
namespace {

// Appended to the format and sample-width refusals to say what the codec accepts.
constexpr const char* kCodecTakes = "Use a mono PCM wave file of 8 or 16 bits per sample.";

WaveAdmission refused(WaveVerdict verdict, std::string message) {
  WaveAdmission admission;
  admission.verdict = verdict;
  admission.message = std::move(message);
  return admission;
}

// A file whose sampling rate cannot be read.
WaveAdmission noSampleRate(const std::string& path, const std::string& reason) {
  // Unreadable rather than Refused, because a file with no readable sampling rate ends the adding;
  // it is named by its path.
  return refused(WaveVerdict::Unreadable, path + " : " + reason + "\nNo sampling rate could be read from the file.");
}

}  // namespace

WaveAdmission admitWaveFile(const std::string& path, const std::string& shownName, int bits) {
  const WaveFile file = readWaveFile(path);
  if (file.error.failed()) {
    // Open and read failures name the path rather than the shown name, and they end the adding.
    return refused(WaveVerdict::Unreadable, path + " : File could not be opened: " + file.error.reason() + ".");
  }
  // The shortest header that names its channel count: the RIFF header and 12 bytes of "fmt ".
  if (file.length < 24) {
    return refused(WaveVerdict::Refused, shownName + " : File is too short for a wave file (less than 24 bytes).");
  }
  const WaveHeader& h = file.header;
  // A NoData header still carries its format fields, so its refusal waits until those fields have
  // been checked.
  switch (h.status) {
    case WaveHeaderStatus::NotRiffWave:
      return noSampleRate(path, "Unexpected file format.");
    case WaveHeaderStatus::NoFormat:
      return noSampleRate(path, "The file has no complete \"fmt \" chunk.");
    case WaveHeaderStatus::NoData:
    case WaveHeaderStatus::Ok:
      break;
  }
  // Stereo gets its own message ahead of the general channel test, so a count of 2 never reaches
  // that test.
  if (h.channels == 2) {
    return refused(WaveVerdict::Refused, shownName + " : Stereo File is not supported.\nUse mono wave file.");
  }
  if (h.channels != 1) {
    return refused(WaveVerdict::Refused, shownName + " : A wave file with " + std::to_string(h.channels) +
                                             " channels is not supported.\nUse mono wave file.");
  }
  if (!h.pcm) {
    return refused(WaveVerdict::Refused, shownName + " : Wave format " + std::to_string(h.formatTag) +
                                             " (not PCM) is not supported.\n" + kCodecTakes);
  }
  if (h.bitsPerSample != 8 && h.bitsPerSample != 16) {
    return refused(WaveVerdict::Refused, shownName + " : " + std::to_string(h.bitsPerSample) +
                                             " bits per sample are not supported.\n" + kCodecTakes);
  }
  // Checked last, so a file that is stereo and also has no data chunk is reported as stereo.
  if (h.status == WaveHeaderStatus::NoData) {
    return refused(WaveVerdict::Refused, shownName + " : The wave file has no \"data\" chunk after its \"fmt \" chunk.");
  }
  WaveAdmission admission;
  admission.verdict = WaveVerdict::Listed;
  // The row keeps the bits asked for, not the file's bits per sample.
  admission.row = WaveRow{path, h.sampleRate, bits};
  admission.length = file.length;
  return admission;
}

}  // namespace vantor::voicegen
