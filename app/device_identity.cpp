/*
 * Finds the device the USB library would open, using its config, listing and choice, and turns
 * that identity into a short text for status lines.
 */
#include "app/device_identity.h"

#include "download/rz8usb/device_list.h"

namespace vantor::app {

DeviceIdentity identifyDevice() {
  const rz8usb::Config config = rz8usb::readConfig();
  const rz8usb::DeviceListing listing = rz8usb::listDevices(config);
  // An unreadable listing and a failed choice both return an empty identity, which known() reports
  // as unknown; the reason left in why is dropped.
  if (!listing.readable) return {};
  std::string why;
  const std::optional<rz8usb::DeviceEntry> device = rz8usb::chooseDevice(config, listing, why);
  if (!device) return {};
  return DeviceIdentity{device->path, device->serial};
}

std::string describeDevice(const DeviceIdentity& device) {
  if (!device.known()) return "unknown device";
  return device.path + (device.serial.empty() ? ", no serial" : ", serial " + device.serial);
}

}  // namespace vantor::app
