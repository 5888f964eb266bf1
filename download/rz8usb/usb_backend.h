// The real-device backend through libusb-1.0.
#pragma once

#include "download/rz8usb/config.h"

namespace rz8usb {

// A descriptor while the device with the configured ids (and RZ8USB_SELECT) is attached, else -1.
int usbOpenDevice(const Config& config);
// "PIPE00" (bulk OUT) or "PIPE01" (bulk IN): one end of a socket pair served by a pump thread,
// or -1.
int usbOpenPipe(const Config& config, const char* name);

}  // namespace rz8usb
