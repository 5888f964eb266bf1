/*
 * Builds and stores the per-device log line. downloadLogRecord turns the used slots of a
 * DownloadResult into a JSON array of slot objects: bytes and sha256 are added only when the slot
 * had a payload, and a reason only when it failed. appendLogLine opens the file, writes the line
 * with one write, syncs the data to the disk and closes the file, reporting the first error it
 * meets.
 */
#include "cli/download_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "cli/progress_json.h"

namespace vantor::cli {

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  // gmtime_r fills a caller-owned tm. The fixed format is 20 characters, which fit in 32.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string downloadLogRecord(const DeviceName& device, const std::array<std::string, download::kSlotCount>& paths,
                              const download::DownloadResult& result) {
  std::string slots;
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    const download::SlotReport& r = result.reports[static_cast<std::size_t>(slot)];
    // Unused slots are left out, so "slots" can be an empty array.
    if (r.outcome == download::SlotOutcome::Unused) continue;
    const std::string& path = paths[static_cast<std::size_t>(slot)];
    const bool failed = download::isFailure(r.outcome);
    std::string fields = "{\"slot\":" + jsonString(download::slotLabel(slot)) + ",\"file\":" + jsonString(path) +
                         ",\"outcome\":" + (failed ? "\"failed\"" : "\"sent\"");
    if (r.payload >= 0) fields += ",\"bytes\":" + std::to_string(r.sent) + ",\"sha256\":" + jsonString(r.sha256);
    if (failed) fields += ",\"reason\":" + jsonString(download::slotResultLine(slot, r, path));
    slots += (slots.empty() ? "" : ",") + fields + "}";
  }
  return "{\"time\":" + jsonString(utcNow()) + ",\"device\":" + jsonString(device.path) +
         ",\"serial\":" + jsonString(device.serial) + ",\"ok\":" + (result.anyFailed() ? "false" : "true") +
         ",\"slots\":[" + slots + "]}";
}

bool appendLogLine(const std::string& file, const std::string& line, std::string& error) {
  // O_APPEND places every write at the current end of the file. 0644 is the mode before the umask
  // and applies only when the file is created.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = file + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = line + "\n";
  ssize_t n;
  // The write is retried only when a signal interrupted it. A short write counts as a failure and
  // is reported as EIO, since errno was not set.
  do {
    n = ::write(fd, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  const bool written = n == static_cast<ssize_t>(text.size()) && ::fdatasync(fd) == 0;
  if (!written) error = file + ": " + std::strerror(n < 0 ? errno : EIO);
  // A close error is reported only when the write and sync succeeded, so the first error is the
  // one kept.
  if (::close(fd) != 0 && written) {
    error = file + ": " + std::strerror(errno);
    return false;
  }
  return written;
}

}  // namespace vantor::cli
