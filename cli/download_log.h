// The per-device log of `vantor download --log FILE`: one JSON object per line, appended and
// flushed to the disk for each device, so a crash loses nothing already logged:
//
//   {"time":"2026-12-17T06:40:01Z","device":"1-4.2","serial":"Q8A","ok":true,
//    "slots":[{"slot":"F/W","file":"fw.hdr","outcome":"sent","bytes":40000,"sha256":"..."}]}
//
// A slot that failed has "outcome":"failed" and its "reason" (the line the command printed).
#pragma once

#include <array>
#include <string>

#include "download/download_engine.h"

namespace vantor::cli {

struct DeviceName {
  std::string path;    // the bus path ("1-4.2", "sim-2"), empty when not known
  std::string serial;  // empty when none
};

// The log line (without its line end) of one device's download.
std::string downloadLogRecord(const DeviceName& device, const std::array<std::string, download::kSlotCount>& paths,
                              const download::DownloadResult& result);

// Appends the line with one write and flushes it to the disk; false with `error` set otherwise.
bool appendLogLine(const std::string& file, const std::string& line, std::string& error);

// The time now, as "2026-12-17T06:40:01Z".
std::string utcNow();

}  // namespace vantor::cli
