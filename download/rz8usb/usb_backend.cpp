#include "download/rz8usb/usb_backend.h"

namespace rz8usb {

// The libusb backend follows; until then no device is ever found.
int usbOpenDevice(const Config& config) {
  debugLog(config, "usb backend not built yet");
  return -1;
}

int usbOpenPipe(const Config& config, const char*) {
  debugLog(config, "usb backend not built yet");
  return -1;
}

}  // namespace rz8usb
