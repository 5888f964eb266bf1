// The devices a backend can serve, and the choice of one: by RZ8USB_SELECT (a bus path such as
// "1-4.2", or a serial number), else the only one there. Shared by the library, which opens
// the chosen device, and by `vantor devices`, `vantor doctor` and the station, which list them.
//
//   usb  every attached device with the ids of RZ8USB_DEVICE (with `all`, also any other device
//        with a vendor-specific interface, that might be one); path "BUS-PORT.PORT...", the
//        serial string when it has one and this user may open it
//   sim  one device per folder of Q8NV_SIM_DIR ("DIR" or "DIR1:DIR2:..."), while its simulator
//        is present; path "sim-1", "sim-2", ... in that order, serial from DIR/serial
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
// "no device X", "several devices match: 1-4.2, 1-4.3").
std::optional<DeviceEntry> chooseDevice(const Config& config, const DeviceListing& listing, std::string& error);

// Whether `selection` names the device (its path or its serial).
bool selects(const std::string& selection, const DeviceEntry& device);

// The folders of Q8NV_SIM_DIR.
std::vector<std::string> simFolders(const Config& config);

}  // namespace rz8usb
