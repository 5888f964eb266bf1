// `vantor doctor`: tells a person who sees the amber face of the main panel what stands between
// the program and the device: which USB library backend is in use, which devices with the
// configured ids are on the bus, whether this user may open each (and if not, the command that
// installs the udev rule), which one a download would use, and whether the USB transfer and
// codec libraries load.
#pragma once

#include <string>
#include <vector>

#include "doctor/doctor_probe.h"

namespace vantor::doctor {

// The settings in effect, as librz8usb.so reads them from the environment.
struct DoctorSettings {
  std::string backend = "usb";  // RZ8USB_BACKEND ("" reads as usb)
  std::string simDir;           // Q8NV_SIM_DIR
  UsbIds ids{0xffff, 0x0001};   // RZ8USB_DEVICE, or the default
  std::string badIds;           // RZ8USB_DEVICE when it is not VID:PID
  std::string select;           // RZ8USB_SELECT (vantor doctor --device)
};

inline constexpr UsbIds kDefaultIds{0xffff, 0x0001};

DoctorSettings settingsFromEnvironment();

struct DoctorReport {
  std::vector<std::string> lines;
  bool ready = false;  // a download can go ahead
};

DoctorReport examine(const DoctorSettings& settings, DoctorProbe& probe);

}  // namespace vantor::doctor
