// CWaveInfo: the record of one WAV file while the voice data panel adds it, and the look at
// the file's first bytes that the panel makes before it lists the file. Free of Qt.
#pragma once

#include <cstdint>
#include <string>

namespace vantor::voicegen {

class CWaveInfo {
 public:
  virtual ~CWaveInfo() = default;

  // Stores the path and derives the display name: the file name with its extension
  // upper-cased (Hello.wav is shown as Hello.WAV).
  void SetPathName(const std::string& path);
  std::string GetPathName() const { return m_strPathName; }
  std::string GetFileName() const { return m_strFileName; }

  std::string m_strPathName;
  std::string m_strFileName;
  int m_nNbit = 4;     // bits per code, always 4 when the record is made
  int m_nFs = 8000;    // sampling rate in Hz, read from the file when its row is added
};

// What the panel learns from a WAV file's first bytes (the RIFF header, then 24 bytes of the
// format chunk that should follow it directly, then 8 more).
enum class WaveLook {
  Readable,    // at least 24 bytes, channel count at offset 22 not 2
  Stereo,      // channel count 2 at offset 22
  TooShort,    // fewer than 24 bytes: no channel count to test
  CannotOpen,  // the file cannot be opened for reading
};

struct WaveFileLook {
  WaveLook look = WaveLook::CannotOpen;
  std::uint64_t length = 0;  // file length in bytes (when it could be opened)
  std::string reason;        // why it cannot be opened (CannotOpen): "it is a folder", ...
};

WaveFileLook LookAtWaveFile(const std::string& path);

// The panel's messages for files it does not list, each naming the file.
std::string tooShortMessage(const std::string& fileName);
std::string cannotOpenMessage(const std::string& path, const std::string& reason);
std::string noSampleRateMessage(const std::string& path, const std::string& reason);

}  // namespace vantor::voicegen
