// Everything `vantor doctor` asks of the machine, behind one interface so that tests can stand
// in for the USB bus and the library loader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/rz8usb/device_list.h"

namespace vantor::doctor {

struct UsbIds {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
};

struct LibraryLoad {
  bool loaded = false;
  std::string path;                  // where it was found
  std::string error;                 // the loader's text when it was not loaded
  std::vector<std::string> missing;  // exports it lacks
};

class DoctorProbe {
 public:
  virtual ~DoctorProbe() = default;
  // "libusb-1.0 1.0.26"; empty when the USB library is not there.
  virtual std::string usbLibraryVersion() = 0;
  // The devices the backend in effect can serve (as librz8usb.so reads the environment), each
  // opened for a moment to learn whether this user may.
  virtual rz8usb::DeviceListing listDevices() = 0;
  // Loads a library by name, the way our programs do, and looks up `exports`.
  virtual LibraryLoad loadLibrary(const std::string& fileName, const std::vector<std::string>& exports) = 0;
};

// The probe of this machine: libusb and the dynamic loader.
std::unique_ptr<DoctorProbe> systemProbe();

}  // namespace vantor::doctor
