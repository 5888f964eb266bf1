// CWaveInfo: the record of one WAV file while the voice data panel adds it. Free of Qt.
#pragma once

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

}  // namespace vantor::voicegen
