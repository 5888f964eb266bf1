// Choosing the device: `--device PATH|SERIAL` reaches librz8usb.so through the environment
// variable RZ8USB_SELECT (download/README.md), since the library's exports take no argument.
#pragma once

#include <optional>
#include <string>

#include "cli/progress_json.h"
#include "download/rz8usb/device_list.h"

namespace vantor::cli {

// Sets RZ8USB_SELECT when a device was chosen.
void applyDeviceChoice(const std::optional<std::string>& device);

// Before a command that talks to one device: when the choice (--device) names no attached
// device, or several devices match it, or several are attached and none is chosen, says so,
// lists the devices, and returns false. (No device attached and none chosen is left to the
// command, after why when the bus cannot be read.) `allDevicesHint`: the refusal of several also
// points to --all-devices.
// The device id setting can be used: when the configuration file is there but cannot be read (a
// FIFO, a folder, a file this user may not read, one too large), says so naming the file and the
// reason, and returns false, rather than looking for the placeholder ids.
bool deviceSettingReadable(const char* command, JsonProgress* json);

bool oneDeviceChosen(const char* command, JsonProgress* json, bool allDevicesHint = false);

// One line of a device list: path, ids, serial, whether this user may open it, backend.
std::string deviceLine(const rz8usb::DeviceEntry& device, const char* backend);
// The heading of those lines.
std::string deviceHeading();

// "usb" or "sim": the backend in effect.
const char* backendName(const rz8usb::Config& config);

// A device as a JSON event's fields.
common::JsonObject deviceFields(const rz8usb::DeviceEntry& device, const char* backend);

}  // namespace vantor::cli
