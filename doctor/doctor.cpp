/*
 * Builds the doctor's report. settingsInEffect reads the environment and the ids' setting. examine
 * then describes the backend, lists devices through the probe, checks each device's access and
 * which device a download would pick, and tries to load both libraries. Each check appends lines
 * and clears ready when it fails, and the last line states the verdict.
 */
#include "doctor/doctor.h"

#include <cstdio>
#include <cstdlib>

#include "doctor/udev_rule.h"
#include "download/rz8usb/config.h"

namespace vantor::doctor {
namespace {

// Four lowercase hex digits for each id: vendor 0x1a2b with product 3 gives "1a2b:0003".
std::string idText(UsbIds ids) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", ids.vendor, ids.product);
  return text;
}

// An unset variable reads as empty, the same as one set to nothing.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// One line for a library our programs load by name; false when it is not usable.
bool libraryLine(DoctorProbe& probe, const char* label, const std::string& file,
                 const std::vector<std::string>& exports, std::vector<std::string>& lines) {
  // A library that loads but lacks any listed export counts as not usable, and its line names
  // every missing export, separated by commas.
  const LibraryLoad load = probe.loadLibrary(file, exports);
  if (!load.loaded) {
    lines.push_back(std::string(label) + ": " + file + " cannot be loaded: " + load.error);
    return false;
  }
  if (!load.missing.empty()) {
    std::string names;
    for (const auto& m : load.missing) names += (names.empty() ? "" : ", ") + m;
    lines.push_back(std::string(label) + ": " + load.path + " loads but lacks " + names);
    return false;
  }
  lines.push_back(std::string(label) + ": " + file + " loads (" + load.path + ")");
  return true;
}

}  // namespace

DoctorSettings settingsInEffect() {
  DoctorSettings s;
  const std::string backend = env("RZ8USB_BACKEND");
  s.backend = backend.empty() ? "usb" : backend;
  s.simDir = env("Q8NV_SIM_DIR");
  s.select = env("RZ8USB_SELECT");
  const rz8usb::DeviceIdSetting ids = rz8usb::readDeviceIds();
  s.ids = {ids.ids.vendor, ids.ids.product};
  s.configFile = ids.file;
  s.idsProblem = ids.problem;
  // idsFrom stays empty for the placeholder ids, and examine reads that as no setting having been
  // made.
  switch (ids.source) {
    case rz8usb::DeviceIdSetting::Source::Environment: s.idsFrom = "RZ8USB_DEVICE"; break;
    case rz8usb::DeviceIdSetting::Source::File: s.idsFrom = ids.file; break;
    case rz8usb::DeviceIdSetting::Source::Placeholder: break;
  }
  return s;
}

namespace {

// The device lines of a listing, and whether the device a download would use may be opened.
bool deviceLines(const DoctorSettings& settings, const rz8usb::DeviceListing& listing, bool sim,
                 std::vector<std::string>& lines) {
  const std::string ids = idText(settings.ids);
  // An unreadable bus or an empty listing ends the device checks as not ready; the wording depends
  // on whether the simulator is in use.
  if (!listing.readable) {
    lines.push_back("Device: the USB bus cannot be read: " + listing.detail);
    return false;
  }
  if (listing.devices.empty()) {
    lines.push_back(sim ? "Device: absent: no simulator answers in " + settings.simDir + " (not running, or unplugged)"
                        : "Device: absent: no device " + ids + " on the USB bus (plugged in and switched on?)");
    return false;
  }
  for (const rz8usb::DeviceEntry& d : listing.devices) {
    const std::string serial = d.serial.empty() ? "" : ", serial " + d.serial;
    lines.push_back("Device " + d.path + ": present: " +
                    (sim ? "the simulator in " + d.node + " answers" : idText({d.ids.vendor, d.ids.product}) + " at " + d.node) +
                    serial);
    // Every device found gets an access line, not only the one a download would pick; a denied
    // device also gets the command that installs the udev rule.
    switch (d.access) {
      case rz8usb::Access::Yes: lines.push_back("Access: this user may open it"); break;
      case rz8usb::Access::Denied:
        lines.push_back("Access: denied: this user may not open " + d.node + " (" + d.accessDetail + ")");
        lines.push_back("  Install the udev rule for " + ids + " with:");
        lines.push_back("    " + installRuleCommand());
        break;
      case rz8usb::Access::Failed: lines.push_back("Access: opening it failed: " + d.accessDetail); break;
    }
  }
  // The choice is made by rz8usb::chooseDevice, with the ids and selection shown above.
  rz8usb::Config config;
  config.device = {settings.ids.vendor, settings.ids.product};
  config.select = settings.select;
  std::string error;
  const auto chosen = rz8usb::chooseDevice(config, listing, error);
  if (!chosen) {
    // An error that begins with "several" keeps its text up to the first ';' and gets a hint,
    // worded by whether a selection was already given.
    if (error.rfind("several", 0) == 0) {
      error = error.substr(0, error.find(';')) +
              (settings.select.empty() ? "; choose one with --device (RZ8USB_SELECT)"
                                       : "; choose one with --device path:PATH or serial:SERIAL");
    }
    lines.push_back("Choice: " + error);
    return false;
  }
  // The choice gets a line only when there was one to make: more than one device, or a selection
  // set.
  if (listing.devices.size() > 1 || !settings.select.empty()) lines.push_back("Choice: " + chosen->path);
  // Ready only when this user may open the chosen device; Denied and Failed both count as not
  // ready.
  return chosen->access == rz8usb::Access::Yes;
}

}  // namespace

DoctorReport examine(const DoctorSettings& settings, DoctorProbe& probe) {
  DoctorReport report;
  auto& lines = report.lines;
  bool ready = true;
  const std::string ids = idText(settings.ids);

  if (settings.backend == "usb") {
    const std::string version = probe.usbLibraryVersion();
    lines.push_back("Backend: usb, the device through " + (version.empty() ? std::string("libusb-1.0 (not found)") : version) +
                    " (RZ8USB_BACKEND)");
    // A problem with the ids' setting comes first; with no problem and no source, the ids are the
    // placeholder.
    if (!settings.idsProblem.empty()) {
      lines.push_back("Device ids: " + settings.idsProblem + "; " + ids + " is used");
    } else if (settings.idsFrom.empty()) {
      lines.push_back("Device ids: " + ids + " (a placeholder: set the Q8-NV's ids with a line \"device = VID:PID\" in " +
                      settings.configFile + ", or RZ8USB_DEVICE=VID:PID)");
    } else {
      lines.push_back("Device ids: " + ids + " (" + settings.idsFrom + ")");
    }
    ready = deviceLines(settings, probe.listDevices(), false, lines);
  } else if (settings.backend == "sim") {
    lines.push_back("Backend: sim, a q8nv-sim device simulator (RZ8USB_BACKEND)");
    if (settings.simDir.empty()) {
      lines.push_back("Device: absent: Q8NV_SIM_DIR names no simulator folder");
      ready = false;
    } else {
      ready = deviceLines(settings, probe.listDevices(), true, lines);
    }
  } else {
    lines.push_back("Backend: \"" + settings.backend + "\" is not a backend (RZ8USB_BACKEND takes usb or sim); " +
                    "every open fails");
    ready = false;
  }

  // libraryLine stands before && so that both library lines are written even after an earlier
  // check failed.
  ready = libraryLine(probe, "USB transfer library", "librz8usb.so", {"open_dev", "open_file"}, lines) && ready;
  ready = libraryLine(probe, "Codec library", "libtavo100.so", {"Encoder", "Decoder"}, lines) && ready;
  lines.push_back(ready ? "Ready: a download can go ahead." : "Not ready: see above.");
  report.ready = ready;
  return report;
}

}  // namespace vantor::doctor
