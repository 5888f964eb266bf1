/*
 * Lists the devices the configured backend sees and chooses the one to open. The USB backend lists
 * through libusb; the simulator lists each present folder named in Q8NV_SIM_DIR. chooseDevice then
 * needs exactly one result: among the matching entries that RZ8USB_SELECT names, when it is set,
 * or among all matching entries otherwise; zero or several give an error text instead.
 */
#include "download/rz8usb/device_list.h"

#include <stdlib.h>

#include <fstream>
#include <set>

#include "download/rz8usb/libusb_host.h"
#include "download/rz8usb/sim_backend.h"

namespace rz8usb {
namespace {

constexpr std::string_view kPathPrefix = "path:";
constexpr std::string_view kSerialPrefix = "serial:";

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

DeviceListing listSimulators(const Config& config) {
  DeviceListing listing;
  // Two names for one folder make the whole listing unreadable, which chooseDevice turns into a
  // "bus cannot be read" error.
  if (const std::string repeated = repeatedSimFolder(config); !repeated.empty()) {
    listing.readable = false;
    listing.detail = "Q8NV_SIM_DIR names the folder " + repeated + " more than once";
    return listing;
  }
  const std::vector<std::string> folders = simFolders(config);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (!simPresent(config, folders[i])) continue;
    DeviceEntry entry;
    // Numbering follows position among all named folders, absent ones included: with "a:b" and
    // only b present, the entry is sim-2.
    entry.path = "sim-" + std::to_string(i + 1);
    entry.ids = config.device;
    entry.node = folders[i];
    entry.simDir = folders[i];
    std::ifstream serial(folders[i] + "/serial");
    // A missing serial file leaves the serial empty, so the entry can be selected only by path.
    std::getline(serial, entry.serial);
    listing.devices.push_back(entry);
  }
  return listing;
}

std::string pathsOf(const std::vector<DeviceEntry>& devices) {
  std::string text;
  for (const DeviceEntry& d : devices) text += (text.empty() ? "" : ", ") + d.path;
  return text;
}

}  // namespace

std::vector<std::string> simFolders(const Config& config) {
  std::vector<std::string> folders;
  std::size_t at = 0;
  // Empty pieces are skipped, so "a::b:" gives a and b; an empty variable gives no folders.
  while (at <= config.simDir.size() && !config.simDir.empty()) {
    std::size_t end = config.simDir.find(':', at);
    if (end == std::string::npos) end = config.simDir.size();
    if (end > at) folders.push_back(config.simDir.substr(at, end - at));
    at = end + 1;
  }
  return folders;
}

std::string repeatedSimFolder(const Config& config) {
  std::set<std::string> seen;
  for (const std::string& folder : simFolders(config)) {
    // A folder that cannot be resolved is compared by its name as written.
    char* real = ::realpath(folder.c_str(), nullptr);
    const std::string key = real != nullptr ? real : folder;
    std::free(real);
    if (!seen.insert(key).second) return folder;
  }
  return {};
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
  // "path:" matches the path only, "serial:" the serial only; bare text matches a non-empty serial
  // first, then the path.
  if (startsWith(selection, kPathPrefix)) return selection.substr(kPathPrefix.size()) == device.path;
  const bool serialOnly = startsWith(selection, kSerialPrefix);
  const std::string serial = serialOnly ? selection.substr(kSerialPrefix.size()) : selection;
  if (!device.serial.empty() && serial == device.serial) return true;
  return !serialOnly && selection == device.path;
}

bool selectsBySerial(const std::string& selection) { return !startsWith(selection, kPathPrefix); }

std::string selectionText(const std::string& selection) {
  if (startsWith(selection, kPathPrefix)) return "the path " + selection.substr(kPathPrefix.size());
  if (startsWith(selection, kSerialPrefix)) return "the serial " + selection.substr(kSerialPrefix.size());
  return "the path or serial " + selection;
}

std::vector<DeviceEntry> selectedDevices(const std::string& selection, const DeviceListing& listing) {
  std::vector<DeviceEntry> found;
  for (const DeviceEntry& d : listing.devices) {
    // Entries whose matches flag is false are never selectable.
    if (d.matches && selects(selection, d)) found.push_back(d);
  }
  return found;
}

std::optional<DeviceEntry> chooseDevice(const Config& config, const DeviceListing& listing, std::string& error) {
  if (!listing.readable) {
    error = "the bus cannot be read: " + listing.detail;
    return std::nullopt;
  }
  if (!config.select.empty()) {
    const std::vector<DeviceEntry> chosen = selectedDevices(config.select, listing);
    // Exactly one selected device is required; none or several produce an error naming the
    // selection or the paths found.
    if (chosen.size() == 1) return chosen.front();
    error = chosen.empty() ? "no attached device has " + selectionText(config.select)
                           : "several devices match " + config.select + " (" + pathsOf(chosen) + ")";
    return std::nullopt;
  }
  std::vector<DeviceEntry> matching;
  for (const DeviceEntry& d : listing.devices) {
    if (d.matches) matching.push_back(d);
  }
  if (matching.size() == 1) return matching.front();
  // Without a selection, a single matching device is taken; several must be told apart with
  // RZ8USB_SELECT.
  error = matching.empty() ? "no device" : "several devices match (" + pathsOf(matching) + "); choose one with RZ8USB_SELECT";
  return std::nullopt;
}

}  // namespace rz8usb
