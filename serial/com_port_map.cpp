/*
 * Translates between COM numbers and tty device names by a fixed offset per family. It builds the
 * list of ports from /sys/class/tty and the VANTOR_COM<n> environment variables. Lookups use the
 * map's own entries first and fall back to the rule, so a port can resolve without being listed.
 */
#include "serial/com_port_map.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

extern char** environ;

namespace vantor::serial {
namespace {

struct Family {
  const char* prefix;
  int firstCom;
};
// Each family covers kPerFamily numbers from firstCom: ttyUSB4 is COM37 and ttyACM0 is COM65.
constexpr Family kFamilies[] = {{"ttyS", 1}, {"ttyUSB", 33}, {"ttyACM", 65}};
constexpr int kPerFamily = 32;

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A device directory under /sys/class/tty that is a real serial port: it has a device link,
// and an on-board port (ttyS) reports a known UART type (0 means no hardware behind it).
bool isSerialHardware(const std::string& name) {
  const std::string base = "/sys/class/tty/" + name;
  if (::access((base + "/device").c_str(), F_OK) != 0) return false;
  // Only on-board ports are checked for a UART type; USB and ACM devices pass on the device link
  // alone.
  if (name.rfind("ttyS", 0) == 0) {
    std::ifstream type(base + "/type");
    int t = 0;
    if (!(type >> t) || t == 0) return false;
  }
  return true;
}

}  // namespace

std::optional<int> ComPortMap::comNumberOf(const std::string& deviceName) {
  std::string name = deviceName;
  if (name.rfind("/dev/", 0) == 0) name = name.substr(5);
  for (const Family& f : kFamilies) {
    const std::size_t len = std::strlen(f.prefix);
    if (name.compare(0, len, f.prefix) != 0) continue;
    const std::string digits = name.substr(len);
    // At most two digits, and the number must be below 32: "ttyS5" gives COM6, while "ttyS32" and
    // "ttyUSB100" match no family.
    if (!allDigits(digits) || digits.size() > 2) continue;
    const int n = std::atoi(digits.c_str());
    if (n < kPerFamily) return f.firstCom + n;
  }
  return std::nullopt;
}

std::optional<std::string> ComPortMap::deviceNameOf(int com) {
  for (const Family& f : kFamilies) {
    if (com >= f.firstCom && com < f.firstCom + kPerFamily)
      return "/dev/" + std::string(f.prefix) + std::to_string(com - f.firstCom);
  }
  return std::nullopt;
}

ComPortMap ComPortMap::fromMachine() {
  ComPortMap map;
  if (DIR* dir = ::opendir("/sys/class/tty")) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      // The rule check runs first, so "." and ".." and other names the rule does not cover are
      // dropped before sysfs is read.
      if (comNumberOf(name) && isSerialHardware(name)) map.addDevice(name);
    }
    ::closedir(dir);
  }
  for (char** env = environ; env && *env; ++env) {
    const std::string entry = *env;
    if (entry.rfind("VANTOR_COM", 0) != 0) continue;
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    // The 10 characters of "VANTOR_COM" are skipped to reach the number. The environment is read
    // after sysfs, and assign overwrites, so VANTOR_COM33=/dev/pts/3 wins over a present ttyUSB0.
    const std::string digits = entry.substr(10, eq - 10);
    const std::string path = entry.substr(eq + 1);
    if (allDigits(digits) && digits.size() <= 3 && !path.empty()) map.assign(std::atoi(digits.c_str()), path);
  }
  return map;
}

void ComPortMap::assign(int com, const std::string& path) { listed_[com] = path; }

void ComPortMap::addDevice(const std::string& deviceName) {
  if (const auto com = comNumberOf(deviceName)) {
    // An existing entry, such as one made by assign, is never replaced by the rule's name.
    if (listed_.count(*com) == 0) listed_[*com] = *deviceNameOf(*com);
  }
}

std::optional<std::string> ComPortMap::devicePath(int com) const {
  const auto it = listed_.find(com);
  if (it != listed_.end()) return it->second;
  // Unlisted numbers still resolve by the rule, for example COM2 to /dev/ttyS1; outside 1 to 96
  // the result is empty.
  return deviceNameOf(com);
}

std::optional<std::string> ComPortMap::resolve(const std::string& portName) const {
  std::string name = portName;
  // The "\\.\" prefix is four characters, so "\\.\COM5" becomes "COM5" and then number 5.
  if (name.rfind("\\\\.\\", 0) == 0) name = name.substr(4);
  if (name.rfind("COM", 0) != 0) return std::nullopt;
  const std::string digits = name.substr(3);
  if (!allDigits(digits) || digits.size() > 3) return std::nullopt;
  return devicePath(std::atoi(digits.c_str()));
}

std::vector<std::string> ComPortMap::portNames() const {
  std::vector<std::string> names;
  for (const auto& [com, path] : listed_) names.push_back("COM" + std::to_string(com));
  return names;
}

}  // namespace vantor::serial
