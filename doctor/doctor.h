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

inline constexpr UsbIds kDefaultIds{0xffff, 0x0001};

// The settings in effect, as librz8usb.so reads them from the environment and the device ids'
// configuration file.
struct DoctorSettings {
  std::string backend = "usb";  // RZ8USB_BACKEND ("" reads as usb)
  std::string simDir;           // Q8NV_SIM_DIR
  UsbIds ids = kDefaultIds;     // RZ8USB_DEVICE, the configuration file, or the placeholder
  std::string idsFrom;          // where the ids come from ("RZ8USB_DEVICE", the file); empty: the placeholder
  std::string configFile;       // the configuration file's path
  std::string idsProblem;       // a setting of the ids that could not be used, and why
  std::string select;           // RZ8USB_SELECT (vantor doctor --device)
};

DoctorSettings settingsInEffect();

struct DoctorReport {
  std::vector<std::string> lines;
  bool ready = false;  // a download can go ahead
};

DoctorReport examine(const DoctorSettings& settings, DoctorProbe& probe);

}  // namespace vantor::doctor
