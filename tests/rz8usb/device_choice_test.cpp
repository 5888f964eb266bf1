// The choice of a device among those attached: it must name exactly one. New units often share a
// blank or default serial, and a serial may look like another device's bus path; a choice that
// names several is refused with their paths, never the first taken.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "download/rz8usb/device_list.h"

namespace rz8usb {
namespace {

// Builds a listed device for the table; matches defaults to true, and false stands for a device
// whose ids differ from the configured ones, which the cases show chooseDevice leaves out of every
// count.
DeviceEntry device(const std::string& path, const std::string& serial, bool matches = true) {
  DeviceEntry d;
  d.path = path;
  d.serial = serial;
  d.matches = matches;
  return d;
}

// Each case sets only Config::select and the listing's devices. A bare value is matched against
// both paths and serials, while a "path:" or "serial:" prefix narrows it to one kind. An empty
// serial never matches. A choice that matches more than one device is refused with every matching
// path, never the first taken.
TEST(Rz8usbDeviceChoice, AChoiceNamesExactlyOneDeviceOrIsRefused) {
  const struct {
    const char* name;
    std::vector<DeviceEntry> devices;
    std::string select;
    std::string chosen;  // the path chosen; empty: refused
    std::string error;   // the refusal
  } cases[] = {
      {"same serial twice", {device("sim-1", "SER1"), device("sim-2", "SER1")}, "SER1", "",
       "several devices match SER1 (sim-1, sim-2)"},
      {"same serial, by path", {device("sim-1", "SER1"), device("sim-2", "SER1")}, "sim-2", "sim-2", ""},
      {"a serial that is another's path", {device("sim-1", "sim-2"), device("sim-2", "B")}, "sim-2", "",
       "several devices match sim-2 (sim-1, sim-2)"},
      {"path: names the path only", {device("sim-1", "sim-2"), device("sim-2", "B")}, "path:sim-2", "sim-2", ""},
      {"serial: names the serial only", {device("sim-1", "sim-2"), device("sim-2", "B")}, "serial:sim-2", "sim-1", ""},
      {"serial: is no path", {device("sim-1", "A"), device("sim-2", "B")}, "serial:sim-1", "",
       "no attached device has the serial sim-1"},
      {"path: is no serial", {device("sim-1", "A"), device("sim-2", "B")}, "path:B", "", "no attached device has the path B"},
      {"an empty serial is never chosen", {device("1-4.2", ""), device("1-4.3", "")}, "serial:", "",
       "no attached device has the serial "},
      {"a blank serial beside a real one", {device("1-4.2", ""), device("1-4.3", "Q8")}, "Q8", "1-4.3", ""},
      {"unknown", {device("sim-1", "A")}, "sim-9", "", "no attached device has the path or serial sim-9"},
      {"a device of other ids does not count", {device("1-1", "SER1", false), device("1-2", "SER1")}, "SER1", "1-2", ""},
      {"no choice, one device", {device("sim-1", "")}, "", "sim-1", ""},
      {"no choice, two", {device("sim-1", "A"), device("sim-2", "B")}, "", "",
       "several devices match (sim-1, sim-2); choose one with RZ8USB_SELECT"},
      {"no choice, none", {}, "", "", "no device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    config.select = c.select;
    DeviceListing listing;
    listing.devices = c.devices;
    std::string error;
    const auto chosen = chooseDevice(config, listing, error);
    // When chooseDevice returns nothing the path compared is "", so a refusal shows up as an empty
    // expected path, and its error text is checked only then.
    EXPECT_EQ(chosen ? chosen->path : "", c.chosen);
    if (!chosen) {
      EXPECT_EQ(error, c.error);
    }
  }
}

// Q8NV_SIM_DIR lists folders separated by colons, and each case but the last names one folder
// twice. The repeat is reported as it was written: "a/" and "a/../choice-a" both count as a. A
// folder that does not exist, such as /nowhere/x, is compared too.
TEST(Rz8usbDeviceChoice, AFolderNamedTwiceInQ8nvSimDirMakesNoTwoDevices) {
  const std::string a = testing::TempDir() + "/choice-a";
  std::filesystem::create_directories(a);
  const struct {
    std::string dirs;
    std::string repeated;
  } cases[] = {
      {a + ":" + a, a},
      {a + ":" + a + "/", a + "/"},  // the same folder, written another way
      {a + ":" + a + "/../choice-a", a + "/../choice-a"},
      {a + ":/nowhere/x:/nowhere/x", "/nowhere/x"},
      {a + ":/nowhere/x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dirs);
    Config config;
    config.backend = Backend::Sim;
    config.simDir = c.dirs;
    EXPECT_EQ(repeatedSimFolder(config), c.repeated);
    const DeviceListing listing = listDevices(config);
    // A repeated folder makes the whole listing unreadable, with a detail naming the folder,
    // rather than listing its devices twice; without a repeat the listing is readable.
    EXPECT_EQ(listing.readable, c.repeated.empty());
    if (!c.repeated.empty()) {
      EXPECT_EQ(listing.detail, "Q8NV_SIM_DIR names the folder " + c.repeated + " more than once");
    }
  }
}

}  // namespace
}  // namespace rz8usb
