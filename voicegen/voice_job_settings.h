// The voice conversion job's inputs, as the voice data panel fills them, and the codes of the
// job's notifications to the panel (WM_VOICE_JOB_NOTIFY wParam).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::voicegen {

struct VoiceJobSettings {
  std::vector<std::string> WavPaths;   // full path of each WAV file, in list order
  std::vector<std::string> FreqTexts;  // sampling rate in Hz, decimal text, same order
  std::vector<std::string> NbitTexts;  // bits per code, "3" or "4", same order
  std::string OutputName = "TAVO_DATA.HDR";  // the package's file name as typed
  int SaveFreqNbit = 0;   // position table entries also carry rate and bits per code
  int TempFileClean = 1;  // delete each encoded file once it is in the package
  int PortUart = 0;       // 0: USB, 1: UART
  int FlashNand = 0;      // 0: Serial, 1: NAND
};

// wParam of the job's notifications.
inline constexpr std::uint32_t VOICE_JOB_FINISHED = 0;   // lParam: number of files
inline constexpr std::uint32_t VOICE_JOB_PROGRESS = 1;   // lParam: position 0..100
inline constexpr std::uint32_t VOICE_JOB_ENABLE_OK = 2;  // lParam: 0 disable, other enable

}  // namespace vantor::voicegen
