// The library's two exports. Everything else stays hidden (see exports.map).
#include <cstring>

#include "download/rz8usb/config.h"
#include "download/rz8usb/sim_backend.h"
#include "download/rz8usb/usb_backend.h"

namespace {

constexpr std::size_t kMaxPipeName = 32;  // callers keep the name in a 32-byte array

// A pipe name is one of the device's pipes: a short name of letters and digits.
bool validPipeName(const char* name) {
  if (name == nullptr) return false;
  const std::size_t length = strnlen(name, kMaxPipeName);
  if (length == 0 || length == kMaxPipeName) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return std::strcmp(name, "dev") != 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int open_dev(void) {
  const rz8usb::Config config = rz8usb::readConfig();
  switch (config.backend) {
    case rz8usb::Backend::Sim: return rz8usb::simOpen(config, "dev");
    case rz8usb::Backend::Usb: return rz8usb::usbOpenDevice(config);
    case rz8usb::Backend::Unknown: break;
  }
  return -1;
}

extern "C" __attribute__((visibility("default"))) int open_file(char* name) {
  const rz8usb::Config config = rz8usb::readConfig();
  if (!validPipeName(name)) {
    rz8usb::debugLog(config, "bad pipe name");
    return -1;
  }
  switch (config.backend) {
    case rz8usb::Backend::Sim: return rz8usb::simOpen(config, name);
    case rz8usb::Backend::Usb: return rz8usb::usbOpenPipe(config, name);
    case rz8usb::Backend::Unknown: break;
  }
  return -1;
}
