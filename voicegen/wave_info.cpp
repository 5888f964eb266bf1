#include "voicegen/wave_info.h"

#include <sys/stat.h>

#include <cstdio>

#include "common/path_helpers.h"

namespace vantor::voicegen {

void CWaveInfo::SetPathName(const std::string& path) {
  m_strPathName = path;
  m_strFileName = common::GetPathFileName(path, true);
}

WaveFileLook LookAtWaveFile(const std::string& path) {
  WaveFileLook result;
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return result;
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return result;
  }
  // The RIFF header, the format chunk's first 24 bytes, then 8 more bytes.
  unsigned char head[12 + 24 + 8];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  result.length = static_cast<std::uint64_t>(info.st_size);
  if (got < 24) {
    result.look = WaveLook::TooShort;
  } else {
    result.look = (head[22] | head[23] << 8) == 2 ? WaveLook::Stereo : WaveLook::Readable;
  }
  return result;
}

std::string tooShortMessage(const std::string& fileName) {
  return fileName + " : File is too short for a wave file (less than 24 bytes).\nUse mono wave file.";
}

std::string cannotOpenMessage(const std::string& path) {
  return path + " : File could not be opened.";
}

std::string noSampleRateMessage(const std::string& path, const std::string& reason) {
  return path + " : " + reason + "\nNo sampling rate could be read from the file.";
}

}  // namespace vantor::voicegen
