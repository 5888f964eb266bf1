// Which device the USB transfer library serves: its bus path and serial number, found the way
// the library chooses it (download/rz8usb/device_list.h), so the panel can say which device it
// sees and which one received a download.
#pragma once

#include <string>

namespace vantor::app {

struct DeviceIdentity {
  std::string path;    // "1-4.2", "sim-1"; empty when not known
  std::string serial;  // empty when the device has none, or it cannot be read
  bool known() const { return !path.empty(); }
  bool operator==(const DeviceIdentity&) const = default;
};

// The device the library would open now; nothing known when none is attached, or several are
// and none is chosen.
DeviceIdentity identifyDevice();

// "sim-1, serial Q8-0001", "1-4.2, no serial"; "unknown device" when nothing is known.
std::string describeDevice(const DeviceIdentity& device);

}  // namespace vantor::app
