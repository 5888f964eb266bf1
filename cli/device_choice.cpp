#include "cli/device_choice.h"

#include <cstdio>
#include <cstdlib>

namespace vantor::cli {
namespace {

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value & 0xffff);
  return text;
}

const char* accessText(const rz8usb::DeviceEntry& d) {
  switch (d.access) {
    case rz8usb::Access::Yes: return "yes";
    case rz8usb::Access::Denied: return "denied";
    case rz8usb::Access::Failed: break;
  }
  return "failed";
}

}  // namespace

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

std::string deviceHeading() {
  char line[128];
  std::snprintf(line, sizeof line, "%-10s %-9s  %-16s %-7s %s", "PATH", "ID", "SERIAL", "ACCESS", "BACKEND");
  return line;
}

std::string deviceLine(const rz8usb::DeviceEntry& d, const char* backend) {
  char line[512];
  std::snprintf(line, sizeof line, "%-10s %s:%s  %-16s %-7s %s%s%s", d.path.c_str(), hex4(d.ids.vendor).c_str(),
                hex4(d.ids.product).c_str(), d.serial.empty() ? "-" : d.serial.c_str(), accessText(d), backend,
                d.matches ? "" : " (other ids)", d.accessDetail.empty() ? "" : (" " + d.accessDetail).c_str());
  return line;
}

std::string deviceFields(const rz8usb::DeviceEntry& d, const char* backend) {
  return "\"path\":" + jsonString(d.path) + ",\"vendor\":" + jsonString(hex4(d.ids.vendor)) +
         ",\"product\":" + jsonString(hex4(d.ids.product)) + ",\"serial\":" + jsonString(d.serial) +
         ",\"access\":" + jsonString(accessText(d)) + ",\"backend\":" + jsonString(backend) +
         ",\"match\":" + (d.matches ? "true" : "false");
}

bool oneDeviceChosen(const char* command, JsonProgress* json) {
  const rz8usb::Config config = rz8usb::readConfig();
  if (!config.select.empty()) return true;
  const rz8usb::DeviceListing listing = rz8usb::listDevices(config);
  std::string error;
  if (listing.devices.size() < 2 || rz8usb::chooseDevice(config, listing, error)) return true;
  const std::string text = "several devices match; choose one with --device PATH|SERIAL:";
  if (json != nullptr) {
    json->message(std::string("vantor ") + command + ": " + text, true);
    for (const auto& d : listing.devices) json->event("device", deviceFields(d, backendName(config)));
    return false;
  }
  std::fprintf(stderr, "vantor %s: %s\n  %s\n", command, text.c_str(), deviceHeading().c_str());
  for (const auto& d : listing.devices) std::fprintf(stderr, "  %s\n", deviceLine(d, backendName(config)).c_str());
  return false;
}

}  // namespace vantor::cli
