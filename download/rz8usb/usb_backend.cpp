#include "download/rz8usb/usb_backend.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "download/rz8usb/descriptor.h"
#include "download/rz8usb/libusb_host.h"
#include "download/rz8usb/pump.h"

namespace rz8usb {

int usbOpenDevice(const Config& config) {
  std::string error;
  if (!libusbDeviceAttached(config, error)) {
    debugLog(config, "open_dev: %s", error.c_str());
    return -1;
  }
  // The caller only closes it: a socket whose peer is gone does.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  close(ends[1]);
  setTimeouts(ends[0], config.sendTimeoutMs, config.recvTimeoutMs);
  return ends[0];
}

int usbOpenPipe(const Config& config, const char* name) {
  PumpDirection direction;
  if (std::strcmp(name, "PIPE00") == 0) {
    direction = PumpDirection::Out;
  } else if (std::strcmp(name, "PIPE01") == 0) {
    direction = PumpDirection::In;
  } else {
    debugLog(config, "open_file: no pipe '%s'", name);
    return -1;
  }
  std::string error;
  auto link = libusbOpenLink(config, direction, error);
  if (!link) {
    debugLog(config, "open_file(%s): %s", name, error.c_str());
    return -1;
  }
  PumpSettings settings;
  settings.sendTimeoutMs = config.sendTimeoutMs;
  settings.recvTimeoutMs = config.recvTimeoutMs;
  settings.pipeName = name;
  return startPump(std::move(link), direction, std::move(settings));
}

}  // namespace rz8usb
