#include "download/rz8usb/device_list.h"

#include <fstream>

#include "download/rz8usb/libusb_host.h"
#include "download/rz8usb/sim_backend.h"

namespace rz8usb {
namespace {

DeviceListing listSimulators(const Config& config) {
  DeviceListing listing;
  const std::vector<std::string> folders = simFolders(config);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (!simPresent(config, folders[i])) continue;
    DeviceEntry entry;
    entry.path = "sim-" + std::to_string(i + 1);
    entry.ids = config.device;
    entry.node = folders[i];
    entry.simDir = folders[i];
    std::ifstream serial(folders[i] + "/serial");
    std::getline(serial, entry.serial);
    listing.devices.push_back(entry);
  }
  return listing;
}

std::string pathsOf(const std::vector<const DeviceEntry*>& devices) {
  std::string text;
  for (const DeviceEntry* d : devices) text += (text.empty() ? "" : ", ") + d->path;
  return text;
}

}  // namespace

std::vector<std::string> simFolders(const Config& config) {
  std::vector<std::string> folders;
  std::size_t at = 0;
  while (at <= config.simDir.size() && !config.simDir.empty()) {
    std::size_t end = config.simDir.find(':', at);
    if (end == std::string::npos) end = config.simDir.size();
    if (end > at) folders.push_back(config.simDir.substr(at, end - at));
    at = end + 1;
  }
  return folders;
}

DeviceListing listDevices(const Config& config, bool all) {
  switch (config.backend) {
    case Backend::Usb: return libusbListDevices(config, all, true);
    case Backend::Sim: return listSimulators(config);
    case Backend::Unknown: break;
  }
  DeviceListing none;
  none.readable = false;
  none.detail = "RZ8USB_BACKEND names no backend";
  return none;
}

bool selects(const std::string& selection, const DeviceEntry& device) {
  return selection == device.path || (!device.serial.empty() && selection == device.serial);
}

std::optional<DeviceEntry> chooseDevice(const Config& config, const DeviceListing& listing, std::string& error) {
  std::vector<const DeviceEntry*> matching;
  for (const DeviceEntry& d : listing.devices) {
    if (d.matches) matching.push_back(&d);
  }
  if (!config.select.empty()) {
    for (const DeviceEntry* d : matching) {
      if (selects(config.select, *d)) return *d;
    }
    error = "no device " + config.select;
    return std::nullopt;
  }
  if (matching.size() == 1) return *matching.front();
  error = matching.empty() ? (listing.readable ? "no device" : "the bus cannot be read: " + listing.detail)
                           : "several devices match (" + pathsOf(matching) + "); choose one with RZ8USB_SELECT";
  return std::nullopt;
}

}  // namespace rz8usb
