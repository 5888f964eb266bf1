// The devices a backend can serve, and the choice of one: by RZ8USB_SELECT (a bus path such as
// "1-4.2", or a serial number), else the only one there. A choice must name exactly one device:
// several that match it (two with the same serial, or a path of one that is the serial of
// another) are refused, never the first taken. "path:P" and "serial:S" name a device one way
// only; a device without a serial is never chosen by serial. Shared by the library, which opens
// the chosen device, and by `vantor devices`, `vantor doctor` and the station, which list them.
//
//   usb  every attached device with the configured ids (with `all`, also any other device
//        with a vendor-specific interface, that might be one); path "BUS-PORT.PORT...", the
//        serial string when it has one and this user may open it
//   sim  one device per folder of Q8NV_SIM_DIR ("DIR" or "DIR1:DIR2:..."), while its simulator
//        is present; path "sim-1", "sim-2", ... in that order, serial from DIR/serial. A folder
//        named twice would make one simulator two devices: the bus is then unreadable
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "download/rz8usb/config.h"

namespace rz8usb {

enum class Access { Yes, Denied, Failed };

struct DeviceEntry {
  std::string path;
  UsbId ids;
  std::string serial;       // empty: none, or not readable
  bool matches = true;      // has the configured ids
  Access access = Access::Yes;
  std::string accessDetail;  // the USB library's text when it cannot be opened
  std::string node;          // usb: "/dev/bus/usb/001/005"; sim: the folder
  std::string simDir;        // sim: the simulator's folder
};

struct DeviceListing {
  bool readable = true;  // false when the bus cannot be read at all (detail says why)
  std::string detail;
  std::vector<DeviceEntry> devices;  // ordered by path
};

DeviceListing listDevices(const Config& config, bool all = false);

// The device to serve among the matching ones: `error` says why there is none ("no device",
// "no attached device has the path or serial X", "several devices match X (1-4.2, 1-4.3)").
std::optional<DeviceEntry> chooseDevice(const Config& config, const DeviceListing& listing, std::string& error);

// Whether `selection` names the device: "path:P" its path, "serial:S" its serial, any other
// text its path or its serial. An empty serial is never named.
bool selects(const std::string& selection, const DeviceEntry& device);

// The matching devices (with the configured ids) that `selection` names.
std::vector<DeviceEntry> selectedDevices(const std::string& selection, const DeviceListing& listing);

// What a selection names, for messages: "the path or serial X", "the path X", "the serial X".
std::string selectionText(const std::string& selection);

// Whether a selection can name a device by its serial (so the serials must be read to choose).
bool selectsBySerial(const std::string& selection);

// The folders of Q8NV_SIM_DIR.
std::vector<std::string> simFolders(const Config& config);

// A folder that Q8NV_SIM_DIR names more than once (the same folder written alike or through
// another path); empty when none is.
std::string repeatedSimFolder(const Config& config);

}  // namespace rz8usb
