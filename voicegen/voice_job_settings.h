// The voice conversion job's inputs, as the voice data panel fills them (and `vantor voice`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::voicegen {

// One WAV file of the list: the panel's "Dir", "Freq" and "N bit Comp" columns.
struct WaveRow {
  std::string path;        // full path of the WAV file
  std::uint32_t rate = 0;  // sampling rate in Hz, as read from the file
  int bits = 4;            // bits per code, 3 or 4
  bool operator==(const WaveRow&) const = default;
};

struct VoiceJobSettings {
  std::vector<WaveRow> Waves;                 // in list order
  std::string OutputName = "TAVO_DATA.HDR";  // the package's file name as typed
  bool SaveFreqNbit = false;   // position table entries also carry rate and bits per code
  bool TempFileClean = true;   // delete each encoded file once it is in the package
  bool PortUart = false;       // USB, or UART
  bool FlashNand = false;      // Serial flash, or NAND

  // The rows' paths, in list order.
  std::vector<std::string> wavPaths() const {
    std::vector<std::string> paths;
    for (const WaveRow& row : Waves) paths.push_back(row.path);
    return paths;
  }
};

}  // namespace vantor::voicegen
