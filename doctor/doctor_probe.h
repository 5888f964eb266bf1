// Everything `vantor doctor` asks of the machine, behind one interface so that tests can stand
// in for the USB bus and the library loader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantor::doctor {

struct UsbIds {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
};

enum class DeviceAccess {
  Absent,            // no device with the ids on the bus
  Accessible,        // present, and this user may open it
  PermissionDenied,  // present, but opening it is refused to this user
  OpenFailed,        // present, but opening it failed for another reason (see detail)
};

struct UsbScan {
  bool busReadable = true;  // false when the USB library could not look at the bus at all
  DeviceAccess access = DeviceAccess::Absent;
  std::string node;    // "/dev/bus/usb/001/005" of the device found
  std::string detail;  // the USB library's text for a failure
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
  // Looks for the device on the bus and tries to open it.
  virtual UsbScan scanUsb(UsbIds ids) = 0;
  // Loads a library by name, the way our programs do, and looks up `exports`.
  virtual LibraryLoad loadLibrary(const std::string& fileName, const std::vector<std::string>& exports) = 0;
  // Simulator backend: whether open_dev of librz8usb.so gives a descriptor.
  virtual bool simulatorAnswers() = 0;
};

// The probe of this machine: libusb and the dynamic loader.
std::unique_ptr<DoctorProbe> systemProbe();

}  // namespace vantor::doctor
