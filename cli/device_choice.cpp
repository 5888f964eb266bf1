/*
 * Provides helpers the device commands share for choosing a device and for printing or sending
 * device listings. applyDeviceChoice puts --device into RZ8USB_SELECT. oneDeviceChosen reads the
 * configuration and the bus listing and, when rz8usb::chooseDevice refuses, explains why and lists
 * the candidates, as text lines from deviceHeading and deviceLine or as JSON events from
 * deviceFields.
 */
#include "cli/device_choice.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vantor::cli {
namespace {

// Keeps the low 16 bits and prints four zero-padded lower-case digits: 0x1a gives "001a" and
// 0x12345 gives "2345".
std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value & 0xffff);
  return text;
}

// Failed, and any value outside the three cases, falls through to "failed".
const char* accessText(const rz8usb::DeviceEntry& d) {
  switch (d.access) {
    case rz8usb::Access::Yes: return "yes";
    case rz8usb::Access::Denied: return "denied";
    case rz8usb::Access::Failed: break;
  }
  return "failed";
}

}  // namespace

// Overwriting (1) lets --device take precedence over an RZ8USB_SELECT already set; without
// --device the environment is left unchanged.
void applyDeviceChoice(const std::optional<std::string>& device) {
  if (device) ::setenv("RZ8USB_SELECT", device->c_str(), 1);
}

const char* backendName(const rz8usb::Config& config) {
  switch (config.backend) {
    case rz8usb::Backend::Usb: return "usb";
    case rz8usb::Backend::Sim: return "sim";
    case rz8usb::Backend::Unknown: break;
  }
  return "?";
}

// The column widths match deviceLine's, where ID is "vvvv:pppp", nine characters.
std::string deviceHeading() {
  char line[128];
  std::snprintf(line, sizeof line, "%-10s %-9s  %-16s %-7s %s", "PATH", "ID", "SERIAL", "ACCESS", "BACKEND");
  return line;
}

// A device that lacks the configured ids gets " (other ids)" appended, and a non-empty
// accessDetail follows after a space.
std::string deviceLine(const rz8usb::DeviceEntry& d, const char* backend) {
  char line[512];
  std::snprintf(line, sizeof line, "%-10s %s:%s  %-16s %-7s %s%s%s", d.path.c_str(), hex4(d.ids.vendor).c_str(),
                hex4(d.ids.product).c_str(), d.serial.empty() ? "-" : d.serial.c_str(), accessText(d), backend,
                d.matches ? "" : " (other ids)", d.accessDetail.empty() ? "" : (" " + d.accessDetail).c_str());
  return line;
}

common::JsonObject deviceFields(const rz8usb::DeviceEntry& d, const char* backend) {
  return common::JsonObject{{"path", d.path},          {"vendor", hex4(d.ids.vendor)},
                            {"product", hex4(d.ids.product)}, {"serial", d.serial},
                            {"access", accessText(d)},  {"backend", backend},
                            {"match", d.matches}};
}

// Returns false only when the ids file is unreadable and the ids did not come from the
// environment; then the problem is printed, prefixed "vantor COMMAND:", as a JSON error or as a
// line on standard error.
bool deviceSettingReadable(const char* command, JsonProgress* json) {
  const rz8usb::DeviceIdSetting ids = rz8usb::readDeviceIds();
  if (!ids.fileUnreadable || ids.source == rz8usb::DeviceIdSetting::Source::Environment) return true;
  const std::string text = std::string("vantor ") + command + ": " + ids.problem;
  if (json != nullptr) json->message(text, true);
  else std::fprintf(stderr, "%s\n", text.c_str());
  return false;
}

// Returns true when the command may go on: a device was chosen, or nothing was selected and there
// is one device or none, or the bus was unreadable with no selection. It returns false after
// printing a refusal that lists the devices behind it.
bool oneDeviceChosen(const char* command, JsonProgress* json, bool allDevicesHint) {
  const rz8usb::Config config = rz8usb::readConfig();
  const rz8usb::DeviceListing listing = rz8usb::listDevices(config);
  std::string error;
  if (rz8usb::chooseDevice(config, listing, error)) return true;
  std::vector<rz8usb::DeviceEntry> shown;  // the devices the refusal lists
  std::string text;
  const std::string orAll = allDevicesHint ? ", or download to every one with --all-devices" : "";
  if (config.select.empty() && !listing.readable) {
    // Left to the command, which finds no device; why there is none is said first.
    const std::string text = std::string("vantor ") + command + ": " + error;
    if (json != nullptr) json->message(text, true);
    else std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  }
  if (config.select.empty()) {
    if (listing.devices.size() < 2) return true;  // none there: the command says so
    shown = listing.devices;
    text = "several devices match; choose one with --device PATH|SERIAL" + orAll + ":";
  } else if (!listing.readable) {
    text = error;
  } else {
    // After chooseDevice has refused, a non-empty match list is reported as an ambiguous
    // selection, and path: or serial: is suggested to pin it down.
    shown = rz8usb::selectedDevices(config.select, listing);
    if (!shown.empty()) {
      text = "several devices match " + config.select + "; choose one with --device path:PATH or serial:SERIAL" +
             orAll + ":";
    } else if (listing.devices.empty()) {
      text = "no attached device has " + rz8usb::selectionText(config.select) + ", and no device is attached";
    } else {
      shown = listing.devices;
      text = "no attached device has " + rz8usb::selectionText(config.select) + "; attached:";
    }
  }
  // JSON output gets one error message and then one "device" event per listed device, with no
  // heading.
  if (json != nullptr) {
    json->message(std::string("vantor ") + command + ": " + text, true);
    for (const auto& d : shown) json->event("device", deviceFields(d, backendName(config)));
    return false;
  }
  std::fprintf(stderr, "vantor %s: %s\n", command, text.c_str());
  // The heading is printed only when devices follow it.
  if (!shown.empty()) std::fprintf(stderr, "  %s\n", deviceHeading().c_str());
  for (const auto& d : shown) std::fprintf(stderr, "  %s\n", deviceLine(d, backendName(config)).c_str());
  return false;
}

}  // namespace vantor::cli
