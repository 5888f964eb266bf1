// What the production line keeps of one device's download: one JSON object per line in the log
// of `vantor download --log FILE` (the single download's and the station's alike):
//
//   {"time":"2026-12-17T06:40:01Z","device":"1-4.2","serial":"Q8A","ok":true,
//    "slots":[{"slot":"F/W","file":"fw.hdr","outcome":"sent","bytes":40000,"sha256":"..."}]}
//
// "bytes" and "sha256" say what the device took of the slot's payload (once its transfer began);
// a slot that failed has "outcome":"failed" and its "reason" (the line the command printed).
// A download from a release bundle names the release after "ok", so the log says which release
// each device received: "bundle" (its path), "label" and "bundleSha256" (of the archive file);
// each slot's "file" is then "PATH:MEMBER". "signingKey" follows them: the key ID of the
// release's signature ("32E4300393D3FA82"), null for an unsigned bundle.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "download/download_panel.h"
#include "download/release_bundle.h"

namespace vantor::download {
struct DownloadResult;
}

namespace vantor::download::station {

using download::ReleaseBundle;

// Its JSON fields, {"bundle":...,"label":...,"bundleSha256":...} as records and result events
// carry them; an empty object for none.
common::JsonObject releaseJson(const ReleaseBundle& release);
// The same for a person: "Release \"LABEL\" from PATH, sha256 HEX".
std::string releaseLine(const ReleaseBundle& release);

struct SlotRecord {
  std::string slot;        // "F/W", "GPS DB", "Voice", "Font"
  std::string file;
  bool sent = false;
  long long bytes = -1;    // payload bytes the device took; -1: its transfer did not begin
  std::string sha256;      // of those bytes; empty: not known
  std::string reason;      // why it failed
};

struct DeviceRecord {
  std::string time;    // "2026-12-17T06:40:01Z"
  std::string path;    // the bus path ("1-4.2", "sim-2"), empty when not known
  std::string serial;  // empty when none
  bool ok = false;
  ReleaseBundle release;
  std::vector<SlotRecord> slots;  // in slot order
};

// The record of a download the engine ran in this process: its slots' reports and files.
DeviceRecord recordOf(const std::string& path, const std::string& serial,
                      const std::array<std::string, kSlotCount>& files, const DownloadResult& result);

// The log line of a record, without its line end.
std::string recordLine(const DeviceRecord& record);

// What the device holds of a slot, in one line: "F/W: 122880 bytes sent, sha256 <hex>", or the
// reason the slot failed, which says how far it went ("F/W: stopped at 40 % (49152 of ...").
std::string slotHolding(const SlotRecord& slot);

}  // namespace vantor::download::station
