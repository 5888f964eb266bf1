/*
 * Sets a WAV record's path and recomputes its display name from it in the same call.
 */
#include "voicegen/wave_info.h"

#include "common/path_helpers.h"

namespace vantor::voicegen {

void CWaveInfo::SetPathName(const std::string& path) {
  m_strPathName = path;
  m_strFileName = common::GetPathFileName(path, true);
}

}  // namespace vantor::voicegen
