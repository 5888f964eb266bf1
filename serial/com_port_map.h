// COM port numbers on Linux. The panels and the serial link speak of ports as "COM%d"; on this
// machine the number stands for a serial device by a fixed rule:
//
//   COM1  .. COM32   /dev/ttyS0   .. /dev/ttyS31     (on-board ports)
//   COM33 .. COM64   /dev/ttyUSB0 .. /dev/ttyUSB31   (USB serial adapters)
//   COM65 .. COM96   /dev/ttyACM0 .. /dev/ttyACM31   (USB modem-class devices)
//
// Any number can be pointed at another device path instead: with assign() (tests), or with
// the environment variable VANTOR_COM<n>=<path> (for example VANTOR_COM7=/dev/pts/3), which
// also adds COM<n> to the port list.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantor::serial {

class ComPortMap {
 public:
  // Empty map: the fixed rule only, no devices listed.
  ComPortMap() = default;
  // The machine's serial devices (from sysfs) plus the VANTOR_COM<n> variables.
  static ComPortMap fromMachine();

  // Points COM<com> at `path` and lists it.
  void assign(int com, const std::string& path);
  // Adds a machine device by its name (for example "ttyUSB0") when the rule covers it.
  void addDevice(const std::string& deviceName);

  // The device path of a port name as the serial link forms it ("COM4", "\\.\COM5"), by an
  // assignment first, then by the rule; nothing for a name without a number the rule covers.
  std::optional<std::string> resolve(const std::string& portName) const;
  std::optional<std::string> devicePath(int com) const;

  // "COM%d" for every listed port, in ascending order of the number.
  std::vector<std::string> portNames() const;

  // The rule both ways.
  static std::optional<int> comNumberOf(const std::string& deviceName);
  static std::optional<std::string> deviceNameOf(int com);

 private:
  std::map<int, std::string> listed_;  // number -> device path
};

}  // namespace vantor::serial
