/*
 * Builds one device's download record and turns it into text: the JSON log line, and one-line
 * summaries of a release bundle or a slot. recordOf fills a DeviceRecord from an engine result.
 * recordLine serializes that record and merges in releaseJson. slotHolding describes one slot for
 * a person.
 */
#include "download/station/device_record.h"

#include "common/utc_time.h"
#include "download/download_engine.h"

namespace vantor::download::station {

using common::JsonObject;

// Slots whose report is Unused are left out, so the record lists only the slots in play, in slot
// order. ok comes from result.anyFailed(), not from the slots.
DeviceRecord recordOf(const std::string& path, const std::string& serial,
                      const std::array<std::string, kSlotCount>& files, const DownloadResult& result) {
  DeviceRecord record;
  record.time = common::utcNow();
  record.path = path;
  record.serial = serial;
  record.ok = !result.anyFailed();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const SlotReport& r = result.reports[static_cast<std::size_t>(slot)];
    if (r.outcome == SlotOutcome::Unused) continue;
    SlotRecord s;
    s.slot = slotLabel(slot);
    s.file = files[static_cast<std::size_t>(slot)];
    s.sent = !isFailure(r.outcome);
    // A negative payload means the transfer never began, so bytes stays -1 and sha256 stays empty;
    // recordLine and slotHolding both read that as "not known".
    if (r.payload >= 0) {
      s.bytes = r.sent;
      s.sha256 = r.sha256;
    }
    if (!s.sent) s.reason = slotResultLine(slot, r, s.file);
    record.slots.push_back(std::move(s));
  }
  return record;
}

JsonObject releaseJson(const ReleaseBundle& release) {
  JsonObject fields = JsonObject::object();
  // An empty bundle gives {}, so the update in recordLine adds no release keys at all.
  if (release.empty()) return fields;
  fields["bundle"] = release.file;
  fields["label"] = release.label;
  fields["bundleSha256"] = release.sha256;
  fields["signingKey"] = release.signingKey.empty() ? JsonObject(nullptr) : JsonObject(release.signingKey);
  return fields;
}

std::string releaseLine(const ReleaseBundle& release) {
  return "Release " + common::jsonString(release.label) + " from " + release.file + ", sha256 " + release.sha256;
}

std::string recordLine(const DeviceRecord& record) {
  JsonObject line{{"time", record.time}, {"device", record.path}, {"serial", record.serial}, {"ok", record.ok}};
  line.update(releaseJson(record.release));
  // The array is assigned first and then bound by reference, so each push_back lands inside line
  // itself.
  JsonObject& slots = line["slots"] = JsonObject::array();
  for (const SlotRecord& s : record.slots) {
    JsonObject slot{{"slot", s.slot}, {"file", s.file}, {"outcome", s.sent ? "sent" : "failed"}};
    if (s.bytes >= 0) {
      slot["bytes"] = s.bytes;
      slot["sha256"] = s.sha256;
    }
    if (!s.sent) slot["reason"] = s.reason;
    slots.push_back(std::move(slot));
  }
  return common::jsonText(line);
}

std::string slotHolding(const SlotRecord& slot) {
  // A failed slot without a reason falls back to "F/W: fw.hdr not sent". A sent slot whose bytes
  // are -1 shows "0 bytes sent", and its sha256 is appended only when known.
  if (!slot.sent) return slot.reason.empty() ? slot.slot + ": " + slot.file + " not sent" : slot.reason;
  std::string text = slot.slot + ": " + std::to_string(slot.bytes < 0 ? 0 : slot.bytes) + " bytes sent";
  if (!slot.sha256.empty()) text += ", sha256 " + slot.sha256;
  return text;
}

}  // namespace vantor::download::station
