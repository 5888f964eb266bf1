// COM numbers and Linux serial devices.
#include "serial/com_port_map.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "serial/comm.h"

using vantor::serial::CComm;
using vantor::serial::ComPortMap;

// The table follows a fixed rule: ttyS0 to ttyS31 are COM1 to COM32, ttyUSB starts at COM33 and
// ttyACM at COM65 up to COM96. For example, ttyUSB2 is 33 + 2 = 35. comNumberOf takes a name with
// or without /dev/, while deviceNameOf always gives the full /dev path.
TEST(ComPortMap, TheRuleMapsBothWays) {
  const struct {
    const char* device;
    int com;
  } table[] = {{"ttyS0", 1}, {"ttyS4", 5}, {"ttyS31", 32}, {"ttyUSB0", 33}, {"/dev/ttyUSB2", 35},
               {"ttyACM0", 65}, {"ttyACM31", 96}};
  for (const auto& row : table) {
    EXPECT_EQ(ComPortMap::comNumberOf(row.device), row.com) << row.device;
    const std::string dev = row.device;
    const std::string full = dev.rfind("/dev/", 0) == 0 ? dev : "/dev/" + dev;
    EXPECT_EQ(ComPortMap::deviceNameOf(row.com), full) << row.com;
  }
  for (const char* other : {"ttyS32", "tty0", "ttyUSBx", "pts/1", "ttyS"})
    EXPECT_FALSE(ComPortMap::comNumberOf(other)) << other;
  // Numbers just outside the rule's range, 0 and 97, map to no device.
  EXPECT_FALSE(ComPortMap::deviceNameOf(0));
  EXPECT_FALSE(ComPortMap::deviceNameOf(97));
}

TEST(ComPortMap, ResolvesBothPortNameFormsAndAssignmentsWin) {
  ComPortMap map;
  EXPECT_EQ(map.resolve("COM4"), "/dev/ttyS3");
  EXPECT_EQ(map.resolve("\\\\.\\COM5"), "/dev/ttyS4");
  EXPECT_FALSE(map.resolve("COM0"));
  EXPECT_FALSE(map.resolve("LPT1"));
  // An assignment overrides the rule's device for that number, in both name forms.
  map.assign(5, "/tmp/somewhere");
  EXPECT_EQ(map.resolve("\\\\.\\COM5"), "/tmp/somewhere");
}

TEST(ComPortMap, PortListIsAscendingAndTakesTheEnvironment) {
  ComPortMap map;
  map.addDevice("ttyUSB0");
  map.addDevice("ttyS1");
  map.assign(12, "/dev/pts/9");
  // Names are ordered by number, not by text, so COM12 comes after COM2.
  EXPECT_EQ(map.portNames(), (std::vector<std::string>{"COM2", "COM12", "COM33"}));

  ::setenv("VANTOR_COM77", "/tmp/peer-tty", 1);
  // fromMachine takes VANTOR_COMnn variables as assignments, so COM77, outside the rule, still
  // gets a path and appears among the names.
  const ComPortMap machine = ComPortMap::fromMachine();
  ::unsetenv("VANTOR_COM77");
  EXPECT_EQ(machine.devicePath(77), "/tmp/peer-tty");
  const auto names = machine.portNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "COM77"), names.end());
}

// COM4 keeps the plain name, while COM5 gets the "\\.\" device prefix.
TEST(CComm, PortFileNameHasTheDevicePrefixAbovePort4) {
  CComm comm{ComPortMap()};
  comm.SetParams(4, 115200, 8, 0, 0);
  EXPECT_EQ(comm.PortFileName(), "COM4");
  comm.SetParams(5, 115200, 8, 0, 0);
  EXPECT_EQ(comm.PortFileName(), "\\\\.\\COM5");
}
