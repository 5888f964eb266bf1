/*
 * Default behaviour for the optional DownloadPanel hooks: the system's local time, a blocking
 * sleep on the calling thread, and a slotEnded that does nothing.
 */
#include "download/download_panel.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace vantor::download {

LocalTime DownloadPanel::localTime() const {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // std::tm counts years from 1900 and months from 0, so both are shifted to the calendar values
  // the status list shows.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void DownloadPanel::pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void DownloadPanel::slotEnded(int, const SlotReport&) {}

}  // namespace vantor::download
