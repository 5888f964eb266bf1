#include "voicegen/wave_info.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/input_file.h"
#include "common/path_helpers.h"

namespace vantor::voicegen {

void CWaveInfo::SetPathName(const std::string& path) {
  m_strPathName = path;
  m_strFileName = common::GetPathFileName(path, true);
}

WaveFileLook LookAtWaveFile(const std::string& path) {
  WaveFileLook result;
  // A FIFO or a device is refused by name without being opened; nothing here waits.
  common::FileError error;
  const int fd = common::openInputFile(path, &error);
  result.reason = error.reason();
  if (fd < 0) return result;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return result;
  }
  // The RIFF header, the format chunk's first 24 bytes, then 8 more bytes.
  unsigned char head[12 + 24 + 8];
  const long long got = std::max(0LL, common::readUpTo(fd, head, sizeof head));
  ::close(fd);
  result.length = static_cast<std::uint64_t>(info.st_size);
  if (got < 24) {
    result.look = WaveLook::TooShort;
  } else {
    result.look = (head[22] | head[23] << 8) == 2 ? WaveLook::Stereo : WaveLook::Readable;
  }
  return result;
}

std::string tooShortMessage(const std::string& fileName) {
  return fileName + " : File is too short for a wave file (less than 24 bytes).";
}

std::string cannotOpenMessage(const std::string& path, const std::string& reason) {
  return path + " : File could not be opened: " + reason + ".";
}

std::string noSampleRateMessage(const std::string& path, const std::string& reason) {
  return path + " : " + reason + "\nNo sampling rate could be read from the file.";
}

}  // namespace vantor::voicegen
