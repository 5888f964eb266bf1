// The doctor's findings with the machine stood in for: the USB bus (libusb) and the library
// loader are fakes, so each situation a person at the amber face can meet is set up exactly.
#include <gtest/gtest.h>

#include <algorithm>

#include "doctor/doctor.h"
#include "doctor/udev_rule.h"

namespace vantor::doctor {
namespace {

using rz8usb::Access;
using rz8usb::DeviceEntry;
using rz8usb::DeviceListing;

// A device on the bus: its path, node, access and serial.
DeviceEntry device(const char* path, const char* node, Access access = Access::Yes, const char* detail = "",
                   const char* serial = "") {
  DeviceEntry d;
  d.path = path;
  // Every fake device carries 1234:abcd, the ids the tests put into DoctorSettings, so the doctor
  // finds it as a matching device.
  d.ids = {0x1234, 0xabcd};
  d.node = node;
  d.access = access;
  d.accessDetail = detail;
  d.serial = serial;
  return d;
}

// Stands in for the USB bus and the library loader: listDevices returns whatever listing the test
// set, and listed counts the calls so a test can check that one examine reads the bus exactly
// once.
class FakeProbe : public DoctorProbe {
 public:
  DeviceListing listing;
  bool codecLoads = true;
  bool codecLacksDecoder = false;
  int listed = 0;

  std::string usbLibraryVersion() override { return "libusb-1.0 9.9.9"; }
  DeviceListing listDevices() override {
    ++listed;
    return listing;
  }
  LibraryLoad loadLibrary(const std::string& file, const std::vector<std::string>&) override {
    LibraryLoad load;
    if (file == "libtavo100.so" && !codecLoads) {
      load.error = "libtavo100.so: cannot open shared object file: No such file or directory";
      return load;
    }
    load.loaded = true;
    load.path = "/opt/fake/" + file;
    if (file == "libtavo100.so" && codecLacksDecoder) load.missing = {"Decoder"};
    return load;
  }
};

// rfind with position 0 only matches at the start, so this is a prefix test: expected and absent
// entries are line starts, not whole lines.
bool hasLine(const DoctorReport& r, const std::string& start) {
  return std::any_of(r.lines.begin(), r.lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}
// All lines joined with line feeds, only for the failure messages.
std::string joined(const DoctorReport& r) {
  std::string all;
  for (const auto& l : r.lines) all += l + "\n";
  return all;
}

// listing is given as {bus read, its error, devices}; for example {false, "LIBUSB_ERROR_OTHER",
// {}} is a bus that could not be read.
struct UsbCase {
  const char* name;
  DeviceListing listing;
  bool codecLoads;
  bool ready;
  std::vector<std::string> expected;  // line starts that must be there
  std::vector<std::string> absent;    // line starts that must not be there
};

TEST(Doctor, TellsEachSituationOfTheUsbBackendApart) {
  // The install command is expected on a line of its own, indented by four spaces, and only where
  // access is denied.
  const std::string install = "    " + installRuleCommand();
  const UsbCase cases[] = {
      {"absent", {true, "", {}}, true, false,
       {"Backend: usb, the device through libusb-1.0 9.9.9", "Device: absent: no device 1234:abcd on the USB bus"},
       {"Access:", install}},
      {"present and accessible", {true, "", {device("1-7", "/dev/bus/usb/001/007")}}, true, true,
       {"Device 1-7: present: 1234:abcd at /dev/bus/usb/001/007", "Access: this user may open it",
        "Codec library: libtavo100.so loads (/opt/fake/libtavo100.so)", "Ready: a download can go ahead."},
       {install, "Not ready", "Choice:"}},
      {"present but permission denied",
       {true, "", {device("1-7", "/dev/bus/usb/001/007", Access::Denied, "LIBUSB_ERROR_ACCESS")}}, true, false,
       {"Device 1-7: present: 1234:abcd at /dev/bus/usb/001/007",
        "Access: denied: this user may not open /dev/bus/usb/001/007", install, "Not ready: see above."},
       {"Device: absent", "Access: this user may open it"}},
      {"codec missing", {true, "", {device("2-3", "/dev/bus/usb/002/003")}}, false, false,
       {"Access: this user may open it", "Codec library: libtavo100.so cannot be loaded: libtavo100.so: cannot open",
        "USB transfer library: librz8usb.so loads", "Not ready: see above."},
       {"Ready:"}},
      {"bus unreadable", {false, "LIBUSB_ERROR_OTHER", {}}, true, false,
       {"Device: the USB bus cannot be read: LIBUSB_ERROR_OTHER"}, {"Device: absent"}},
      {"two devices, none chosen",
       {true, "", {device("1-4.2", "/dev/bus/usb/001/005", Access::Yes, "", "Q8A"), device("1-4.3", "/dev/bus/usb/001/006")}},
       true, false,
       {"Device 1-4.2: present: 1234:abcd at /dev/bus/usb/001/005, serial Q8A", "Device 1-4.3: present:",
        "Choice: several devices match (1-4.2, 1-4.3); choose one with --device (RZ8USB_SELECT)", "Not ready"},
       {"Ready:"}},
  };
  // A new probe for each case, so listed counts only this case's examine.
  for (const UsbCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProbe probe;
    probe.listing = c.listing;
    probe.codecLoads = c.codecLoads;
    DoctorSettings settings;
    settings.ids = {0x1234, 0xabcd};
    const DoctorReport report = examine(settings, probe);
    EXPECT_EQ(report.ready, c.ready) << joined(report);
    for (const auto& line : c.expected) EXPECT_TRUE(hasLine(report, line)) << line << "\n" << joined(report);
    for (const auto& line : c.absent) EXPECT_FALSE(hasLine(report, line)) << line << "\n" << joined(report);
    // The bus is read once per report, whatever the situation.
    EXPECT_EQ(probe.listed, 1);
  }
}

TEST(Doctor, ADeviceChosenByPathOrSerialDecides) {
  FakeProbe probe;
  // Two matching devices: the one at 1-4.2 (serial Q8A) is denied, the one at 1-4.3 (serial Q8B)
  // may be opened.
  probe.listing = {true, "", {device("1-4.2", "/dev/bus/usb/001/005", Access::Denied, "LIBUSB_ERROR_ACCESS", "Q8A"),
                              device("1-4.3", "/dev/bus/usb/001/006", Access::Yes, "", "Q8B")}};
  DoctorSettings settings;
  settings.ids = {0x1234, 0xabcd};
  // A path and a serial that pick the same device give the same result: ready, with the Choice
  // line naming its path 1-4.3.
  for (const char* choice : {"1-4.3", "Q8B"}) {
    settings.select = choice;
    const DoctorReport report = examine(settings, probe);
    EXPECT_TRUE(report.ready) << joined(report);
    EXPECT_TRUE(hasLine(report, "Choice: 1-4.3")) << joined(report);
  }
  // Choosing the denied device makes the report not ready even though the other device is
  // accessible.
  settings.select = "Q8A";  // the one this user may not open
  EXPECT_FALSE(examine(settings, probe).ready);
  // 9-9 matches neither a path nor a serial, so nothing is chosen and the report says so.
  settings.select = "9-9";
  const DoctorReport none = examine(settings, probe);
  EXPECT_FALSE(none.ready);
  EXPECT_TRUE(hasLine(none, "Choice: no attached device has the path or serial 9-9")) << joined(none);
}

TEST(Doctor, ACodecWithoutDecoderIsNotReady) {
  FakeProbe probe;
  probe.listing = {true, "", {device("1-2", "/dev/bus/usb/001/002")}};
  // The codec loads but lacks Decoder, which still counts as not ready.
  probe.codecLacksDecoder = true;
  const DoctorReport report = examine(DoctorSettings{}, probe);
  EXPECT_FALSE(report.ready);
  EXPECT_TRUE(hasLine(report, "Codec library: /opt/fake/libtavo100.so loads but lacks Decoder")) << joined(report);
}

TEST(Doctor, SimulatorAndUnknownBackends) {
  FakeProbe probe;
  DoctorSettings sim;
  sim.backend = "sim";
  sim.simDir = "/tmp/sim";
  // For the simulator the listing's node is the directory the report names.
  probe.listing = {true, "", {device("sim-1", "/tmp/sim")}};
  DoctorReport report = examine(sim, probe);
  EXPECT_TRUE(report.ready) << joined(report);
  EXPECT_TRUE(hasLine(report, "Backend: sim")) << joined(report);
  EXPECT_TRUE(hasLine(report, "Device sim-1: present: the simulator in /tmp/sim answers")) << joined(report);

  // The same settings with an empty listing: no simulator answers.
  probe.listing.devices.clear();
  report = examine(sim, probe);
  EXPECT_FALSE(report.ready);
  EXPECT_TRUE(hasLine(report, "Device: absent: no simulator answers in /tmp/sim")) << joined(report);

  // An unknown backend is named in quotes and never ready.
  DoctorSettings odd;
  odd.backend = "bluetooth";
  report = examine(odd, probe);
  EXPECT_FALSE(report.ready);
  EXPECT_TRUE(hasLine(report, "Backend: \"bluetooth\" is not a backend")) << joined(report);
}

TEST(Doctor, UdevRuleTagsTheIdsInEffectForTheSeat) {
  const std::string rule = udevRule({0x0a5c, 0x00f1});
  EXPECT_NE(rule.find("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"0a5c\", "
                      "ATTR{idProduct}==\"00f1\", TAG+=\"uaccess\"\n"),
            std::string::npos)
      << rule;
  // Every line but the rule is a comment, so the whole text can go into a rules file as it is.
  std::size_t rules = 0;
  // Each line must end with a line feed, otherwise find fails and the assertion stops the test;
  // any line that does not start with '#' counts as a rule. For example, "# a\nRULE\n" gives one
  // rule.
  for (std::size_t at = 0; at < rule.size();) {
    const std::size_t end = rule.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the last line ends with a line feed";
    const std::string line = rule.substr(at, end - at);
    if (line.rfind("#", 0) != 0) ++rules;
    at = end + 1;
  }
  EXPECT_EQ(rules, 1u);
  // The rule must sort before 73-seat-late.rules, where uaccess tags are acted upon.
  EXPECT_LT(std::string(kRuleFileName), std::string("73-seat-late.rules"));
  // The path to install to is the rules directory plus the file name above.
  EXPECT_EQ(std::string(kRulePath), std::string("/etc/udev/rules.d/") + kRuleFileName);
  EXPECT_NE(installRuleCommand().find("vantor doctor --install-udev-rule"), std::string::npos);
}

}  // namespace
}  // namespace vantor::doctor
