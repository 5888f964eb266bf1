/*
 * Copies the program, files, arguments and release label from the slots, leaving every serving
 * choice at its default.
 */
#include "release/station_settings.h"

namespace vantor::release {

download::station::StationSettings stationSettings(const DownloadSlots& slots, std::string program) {
  download::station::StationSettings settings;
  settings.program = std::move(program);
  settings.files = slots.names;
  settings.arguments = slots.arguments();
  settings.release = slots.release();
  return settings;
}

}  // namespace vantor::release
