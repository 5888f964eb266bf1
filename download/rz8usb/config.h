// The library's settings, read at every call from the environment and, for the device ids, the
// site's configuration file (see download/README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rz8usb {

enum class Backend { Usb, Sim, Unknown };

struct UsbId {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
};

struct Config {
  Backend backend = Backend::Usb;
  std::string simDir;             // Q8NV_SIM_DIR
  UsbId device;                   // readDeviceIds()
  std::string select;             // RZ8USB_SELECT: a bus path or serial, when several devices match
  int interface = 0;              // RZ8USB_INTERFACE
  std::optional<std::uint8_t> pipe00;  // RZ8USB_PIPE00
  std::optional<std::uint8_t> pipe01;  // RZ8USB_PIPE01
  int sendTimeoutMs = 2000;
  int recvTimeoutMs = 500;
  int openTimeoutMs = 2000;
  bool debug = false;
};

inline constexpr UsbId kPlaceholderDevice{0xffff, 0x0001};

// The device ids in effect and where they come from: RZ8USB_DEVICE, else the "device" line of
// the configuration file, else the placeholder ffff:0001.
struct DeviceIdSetting {
  enum class Source { Placeholder, File, Environment };
  UsbId ids = kPlaceholderDevice;
  Source source = Source::Placeholder;
  std::string file;     // the configuration file's path (RZ8USB_CONFIG, or the built-in one)
  std::string problem;  // a setting that could not be used and why; empty when none
  bool fileUnreadable = false;  // the configuration file is there but cannot be read (`problem` says why)
};
DeviceIdSetting readDeviceIds();

// The configuration file: RZ8USB_CONFIG when set, else the one the build names.
std::string configFilePath();

Config readConfig();
// "VID:PID" in hex; nullopt when malformed.
std::optional<UsbId> parseUsbId(const std::string& text);
// An endpoint address in hex ("0x81" or "81"); nullopt when malformed.
std::optional<std::uint8_t> parseEndpoint(const std::string& text);

// Says why a call failed, on standard error, when RZ8USB_DEBUG is set.
void debugLog(const Config& config, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace rz8usb
