#include "download/station/device_record.h"

#include <ctime>

#include "common/json_text.h"

namespace vantor::download::station {

using common::jsonString;

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

DeviceRecord recordOf(const std::string& path, const std::string& serial,
                      const std::array<std::string, kSlotCount>& files, const DownloadResult& result) {
  DeviceRecord record;
  record.time = utcNow();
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
    if (r.payload >= 0) {
      s.bytes = r.sent;
      s.sha256 = r.sha256;
    }
    if (!s.sent) s.reason = slotResultLine(slot, r, s.file);
    record.slots.push_back(std::move(s));
  }
  return record;
}

std::string releaseFields(const ReleaseBundle& release) {
  if (release.empty()) return {};
  return "\"bundle\":" + jsonString(release.file) + ",\"label\":" + jsonString(release.label) +
         ",\"bundleSha256\":" + jsonString(release.sha256) +
         ",\"signingKey\":" + (release.signingKey.empty() ? std::string("null") : jsonString(release.signingKey));
}

std::string releaseLine(const ReleaseBundle& release) {
  return "Release " + jsonString(release.label) + " from " + release.file + ", sha256 " + release.sha256;
}

std::string recordLine(const DeviceRecord& record) {
  std::string slots;
  for (const SlotRecord& s : record.slots) {
    std::string fields = "{\"slot\":" + jsonString(s.slot) + ",\"file\":" + jsonString(s.file) +
                         ",\"outcome\":" + (s.sent ? "\"sent\"" : "\"failed\"");
    if (s.bytes >= 0) fields += ",\"bytes\":" + std::to_string(s.bytes) + ",\"sha256\":" + jsonString(s.sha256);
    if (!s.sent) fields += ",\"reason\":" + jsonString(s.reason);
    slots += (slots.empty() ? "" : ",") + fields + "}";
  }
  return "{\"time\":" + jsonString(record.time) + ",\"device\":" + jsonString(record.path) +
         ",\"serial\":" + jsonString(record.serial) + ",\"ok\":" + (record.ok ? "true" : "false") +
         (record.release.empty() ? "" : "," + releaseFields(record.release)) + ",\"slots\":[" + slots + "]}";
}

std::string slotHolding(const SlotRecord& slot) {
  if (!slot.sent) return slot.reason.empty() ? slot.slot + ": " + slot.file + " not sent" : slot.reason;
  std::string text = slot.slot + ": " + std::to_string(slot.bytes < 0 ? 0 : slot.bytes) + " bytes sent";
  if (!slot.sha256.empty()) text += ", sha256 " + slot.sha256;
  return text;
}

}  // namespace vantor::download::station
