// The real device through libusb-1.0: finding it by vendor and product id, and links to the
// bulk endpoints of its interface. One libusb context serves the process; pipes open at the
// same time share one device handle and one claim of the interface.
#pragma once

#include <memory>
#include <string>

#include "download/rz8usb/config.h"
#include "download/rz8usb/device_list.h"
#include "download/rz8usb/pump.h"
#include "download/rz8usb/usb_link.h"

namespace rz8usb {

// Whether the device the configuration chooses is attached (device_list.h: by RZ8USB_SELECT,
// or the only one with the configured ids).
bool libusbDeviceAttached(const Config& config, std::string& error);

// The attached devices with the configured ids (with `all`, also the vendor-specific others);
// with `probe`, each is opened for a moment to learn whether this user may and its serial.
DeviceListing libusbListDevices(const Config& config, bool all, bool probe);

// The link to "PIPE00" (Out: RZ8USB_PIPE00 or the first bulk OUT endpoint) or "PIPE01" (In:
// RZ8USB_PIPE01 or the first bulk IN endpoint) of the configured interface of the chosen device; nullptr with
// `error` set when the device or endpoint is not there or cannot be claimed.
std::shared_ptr<UsbLink> libusbOpenLink(const Config& config, PumpDirection direction, std::string& error);

}  // namespace rz8usb
