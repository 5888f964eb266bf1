/*
 * Gathers the library's settings from RZ8USB_* environment variables, Q8NV_SIM_DIR and the
 * configuration file, fresh on each readConfig call. Device ids are resolved by readDeviceIds: a
 * valid RZ8USB_DEVICE beats the file's "device" line, which beats the placeholder. A setting that
 * cannot be used never stops the read: the fallback value stays, and the reason reaches standard
 * error through debugLog only when debugging is on.
 */
#include "download/rz8usb/config.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

#include "common/input_file.h"

namespace rz8usb {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::optional<unsigned long> parseHex(const std::string& text, unsigned long max) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 16);
  // strtoul would accept a sign and wrap a negative number, so a leading sign is refused; trailing
  // text or a value above `max` also fails, e.g. "1ffff" against 0xffff.
  if (*end != '\0' || value > max || text[0] == '-' || text[0] == '+') return std::nullopt;
  return value;
}

int positiveMs(const char* name, int fallback) {
  const std::string text = env(name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Only 1 to 3600000 milliseconds (one hour) counts; "0", "-5" or "2s" leave the fallback.
  return (*end == '\0' && value > 0 && value <= 3600000) ? int(value) : fallback;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  // Strips spaces, tabs and carriage returns at both ends, e.g. "  a b\r" becomes "a b"; all-blank
  // text gives an empty string.
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The configuration file's text, read as every input is: a regular file only (a FIFO, a device
// or a folder is refused before anything waits on it), and no more than kConfigLimit bytes. True
// with `text` set when it was read, or with `text` empty when there is no such file; false with
// `problem` naming the file and the reason otherwise.
constexpr std::size_t kConfigLimit = 64 * 1024;

bool readConfigText(const std::string& path, std::string& text, std::string& problem) {
  text.clear();
  vantor::common::FileError error;
  std::uint64_t length = 0;
  const int fd = vantor::common::openInputFile(path, &error, &length);
  // An absent file is not an error: it reads as empty text, so no device line is found.
  if (fd < 0 && error.error == ENOENT) return true;
  std::string reason;
  if (fd < 0) {
    reason = error.reason();
  } else if (length > kConfigLimit) {
    reason = "it holds " + std::to_string(length) + " bytes, more than a configuration file's " +
             std::to_string(kConfigLimit);
  } else {
    // The buffer is one byte larger than the limit, so a file that grew after its length was taken
    // shows up as a read of more than kConfigLimit bytes.
    text.resize(kConfigLimit + 1);
    const long long n = vantor::common::readUpTo(fd, text.data(), text.size());
    if (n < 0) reason = std::strerror(errno);
    else if (static_cast<std::size_t>(n) > kConfigLimit) reason = "it grew past " + std::to_string(kConfigLimit) + " bytes";
    text.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  }
  if (fd >= 0) ::close(fd);
  if (reason.empty()) return true;
  // On any failure the caller gets no partial text, only the problem.
  text.clear();
  problem = "the configuration file " + path + " cannot be read: " + reason;
  return false;
}

// The "device" line of the configuration file, as "device = VID:PID"; lines of other keys,
// blank lines and comments ("#") are skipped. An absent file sets nothing; one that cannot be
// read says why in the setting's problem.
void readDeviceLine(const std::string& path, DeviceIdSetting& setting) {
  std::string text;
  // An unreadable file leaves the placeholder ids in place.
  if (!readConfigText(path, text, setting.problem)) {
    setting.fileUnreadable = true;
    return;
  }
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Everything from '#' on is dropped before trimming, so "device = 1234:5678  # bench" yields
    // "1234:5678".
    line = trimmed(line.substr(0, line.find('#')));
    const auto equals = line.find('=');
    // The key is compared after trimming, so " device =" matches while "devices =" does not.
    if (line.empty() || equals == std::string::npos || trimmed(line.substr(0, equals)) != "device") continue;
    const std::string value = trimmed(line.substr(equals + 1));
    // Every device line is applied in turn, so the last valid one wins; a malformed line keeps the
    // ids of an earlier valid one but sets the problem, which a later valid line clears.
    if (const auto ids = parseUsbId(value)) {
      setting.ids = *ids;
      setting.source = DeviceIdSetting::Source::File;
      setting.problem.clear();
    } else {
      setting.problem = path + ", line " + std::to_string(number) + ": \"" + value + "\" is not VID:PID in hex";
    }
  }
}

}  // namespace

std::string configFilePath() {
  const std::string given = env("RZ8USB_CONFIG");
  return given.empty() ? std::string(VANTOR_DEVICES_CONF) : given;
}

DeviceIdSetting readDeviceIds() {
  DeviceIdSetting setting;
  setting.file = configFilePath();
  readDeviceLine(setting.file, setting);
  // A malformed RZ8USB_DEVICE keeps the file's or placeholder ids and replaces any problem from
  // the file.
  if (const std::string id = env("RZ8USB_DEVICE"); !id.empty()) {
    if (const auto parsed = parseUsbId(id)) {
      setting.ids = *parsed;
      setting.source = DeviceIdSetting::Source::Environment;
      setting.problem.clear();
    } else {
      setting.problem = "RZ8USB_DEVICE \"" + id + "\" is not VID:PID in hex";
    }
  }
  return setting;
}

std::optional<UsbId> parseUsbId(const std::string& text) {
  const auto colon = text.find(':');
  // Split at the first colon; "1234:5678:9" fails because "5678:9" is not plain hex. strtoul with
  // base 16 also takes a "0x" prefix on either half.
  if (colon == std::string::npos) return std::nullopt;
  const auto vendor = parseHex(text.substr(0, colon), 0xffff);
  const auto product = parseHex(text.substr(colon + 1), 0xffff);
  if (!vendor || !product) return std::nullopt;
  return UsbId{std::uint16_t(*vendor), std::uint16_t(*product)};
}

std::optional<std::uint8_t> parseEndpoint(const std::string& text) {
  const std::string digits = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? text.substr(2) : text;
  const auto value = parseHex(digits, 0xff);
  if (!value) return std::nullopt;
  return std::uint8_t(*value);
}

Config readConfig() {
  Config c;
  // Debugging is decided first, since the debugLog calls below depend on it.
  c.debug = !env("RZ8USB_DEBUG").empty() && env("RZ8USB_DEBUG") != "0";
  const std::string backend = env("RZ8USB_BACKEND");
  // Empty or "usb" selects the USB backend, "sim" the simulator; anything else is Unknown, which
  // listDevices reports as no backend.
  c.backend = backend.empty() || backend == "usb" ? Backend::Usb : backend == "sim" ? Backend::Sim : Backend::Unknown;
  if (c.backend == Backend::Unknown) debugLog(c, "unknown RZ8USB_BACKEND '%s'", backend.c_str());
  c.simDir = env("Q8NV_SIM_DIR");
  c.select = env("RZ8USB_SELECT");
  const DeviceIdSetting ids = readDeviceIds();
  c.device = ids.ids;
  if (!ids.problem.empty()) debugLog(c, "%s; using %04x:%04x", ids.problem.c_str(), c.device.vendor, c.device.product);
  // atoi yields 0 for text that is not a number.
  if (const std::string text = env("RZ8USB_INTERFACE"); !text.empty()) c.interface = std::atoi(text.c_str());
  // A malformed endpoint gives nullopt, the same as leaving the variable unset.
  if (const std::string text = env("RZ8USB_PIPE00"); !text.empty()) c.pipe00 = parseEndpoint(text);
  if (const std::string text = env("RZ8USB_PIPE01"); !text.empty()) c.pipe01 = parseEndpoint(text);
  // The current Config values (2000, 500, 2000 ms) act as the fallbacks.
  c.sendTimeoutMs = positiveMs("RZ8USB_SEND_TIMEOUT_MS", c.sendTimeoutMs);
  c.recvTimeoutMs = positiveMs("RZ8USB_RECV_TIMEOUT_MS", c.recvTimeoutMs);
  c.openTimeoutMs = positiveMs("RZ8USB_OPEN_TIMEOUT_MS", c.openTimeoutMs);
  return c;
}

void debugLog(const Config& config, const char* format, ...) {
  if (!config.debug) return;
  std::fputs("librz8usb: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

}  // namespace rz8usb
