// A stand-in for libusb-1.0, built only for tests: put its folder first on LD_LIBRARY_PATH and
// librz8usb.so's real-device backend (its pump, endpoint lookup and time-outs) talks to devices
// that forward to q8nv-sim, so a download through the "usb" backend ends in the simulator's
// flash model and journal. See tests/fakeusb/README.md for the bus and the faults.
#include <libusb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::uint8_t kOutEndpoint = 0x02;
constexpr std::uint8_t kInEndpoint = 0x81;
constexpr int kAnswerWaitMs = 2000;  // how long the simulator may take to accept a connection

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int envInt(const char* name, int fallback) {
  const std::string text = env(name);
  return text.empty() ? fallback : std::atoi(text.c_str());
}

// One device on the fake bus.
struct BusEntry {
  std::string path;  // "1-4.2": bus 1, ports 4 and 2
  std::string simDir;
  std::uint16_t vendor = 0xffff;
  std::uint16_t product = 0x0001;
  std::string serial;
};

// FAKEUSB_DEVICES="PATH=DIR[,VID:PID][,serial=S];..." or FAKEUSB_SIM_DIR=DIR (one device, 1-1).
std::vector<BusEntry> readBus() {
  std::vector<BusEntry> bus;
  std::string list = env("FAKEUSB_DEVICES");
  if (list.empty() && !env("FAKEUSB_SIM_DIR").empty()) list = "1-1=" + env("FAKEUSB_SIM_DIR");
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    BusEntry d;
    d.path = entry.substr(0, eq);
    std::vector<std::string> fields;
    std::size_t f = eq + 1;
    while (f <= entry.size()) {
      std::size_t comma = entry.find(',', f);
      if (comma == std::string::npos) comma = entry.size();
      fields.push_back(entry.substr(f, comma - f));
      f = comma + 1;
    }
    d.simDir = fields.empty() ? "" : fields[0];
    for (std::size_t i = 1; i < fields.size(); ++i) {
      if (fields[i].rfind("serial=", 0) == 0) {
        d.serial = fields[i].substr(7);
      } else if (fields[i].find(':') != std::string::npos) {
        d.vendor = std::uint16_t(std::strtoul(fields[i].c_str(), nullptr, 16));
        d.product = std::uint16_t(std::strtoul(fields[i].c_str() + fields[i].find(':') + 1, nullptr, 16));
      }
    }
    bus.push_back(d);
  }
  return bus;
}

// A connection to one of the simulator's sockets, accepted with its one '+' byte; -1 when the
// simulator is not there, is absent, or refuses the open.
int connectSim(const std::string& dir, const char* name) {
  const std::string path = dir + "/" + name;
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  pollfd wait{fd, POLLIN, 0};
  char answer = 0;
  if (poll(&wait, 1, kAnswerWaitMs) != 1 || recv(fd, &answer, 1, MSG_DONTWAIT) != 1 || answer != '+') {
    close(fd);
    return -1;
  }
  return fd;
}

bool simPresent(const std::string& dir) {
  const int fd = connectSim(dir, "dev");
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Sends one control command to the simulator (the device vanishing for everyone).
void simControl(const std::string& dir, const std::string& line) {
  const std::string path = dir + "/control";
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string text = line + "\n";
    if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size())) {
      char reply[256];
      pollfd wait{fd, POLLIN, 0};
      if (poll(&wait, 1, 2000) == 1) (void)recv(fd, reply, sizeof reply, 0);
    }
  }
  close(fd);
}

// The faults, from the environment (tests/fakeusb/README.md).
struct Faults {
  int failOut = 0;          // FAKEUSB_FAIL_OUT=N:io|nodev: OUT transfer N fails
  bool failGone = false;
  int stallFrom = 0;        // FAKEUSB_STALL_FROM=N: from OUT transfer N on, nothing is taken
  int delayMs = 0;          // FAKEUSB_DELAY_MS: every transfer takes this long
  bool accessDenied = false;  // FAKEUSB_ACCESS=denied: devices cannot be opened
};

Faults readFaults() {
  Faults f;
  const std::string fail = env("FAKEUSB_FAIL_OUT");
  if (!fail.empty()) {
    f.failOut = std::atoi(fail.c_str());
    f.failGone = fail.find(":nodev") != std::string::npos;
  }
  f.stallFrom = envInt("FAKEUSB_STALL_FROM", 0);
  f.delayMs = envInt("FAKEUSB_DELAY_MS", 0);
  f.accessDenied = env("FAKEUSB_ACCESS") == "denied";
  return f;
}

}  // namespace

// The bus and the faults are read again at every enumeration, so a test process can point the
// stand-in at one simulator after another.
struct libusb_context {
  std::mutex mutex;
  std::map<std::string, libusb_device*> devices;  // by path and folder; kept while the context lives
};

struct libusb_device {
  BusEntry entry;
  std::atomic<bool> gone{false};     // a "nodev" fault fired
  std::atomic<int> outTransfers{0};  // OUT transfers of this process, counted from 1
};

struct libusb_device_handle {
  libusb_device* device = nullptr;
  Faults faults;  // as they stood when the device was opened
  bool claimed = false;
  int out = -1;  // the simulator's PIPE00: one transfer from the claim to the release
  int in = -1;   // the simulator's PIPE01, opened at the first IN transfer
  std::mutex mutex;
};

namespace {

void dropConnections(libusb_device_handle* h) {
  if (h->out >= 0) close(h->out);
  if (h->in >= 0) close(h->in);
  h->out = h->in = -1;
}

int outTransfer(libusb_device_handle* h, const unsigned char* data, int length, int* transferred,
                unsigned timeoutMs) {
  libusb_device* device = h->device;
  const Faults& faults = h->faults;
  const int number = ++device->outTransfers;
  if (faults.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(faults.delayMs));
  if (number == faults.failOut) {
    if (!faults.failGone) return LIBUSB_ERROR_IO;
    device->gone = true;
    simControl(device->entry.simDir, "unplug");
    return LIBUSB_ERROR_NO_DEVICE;
  }
  if (faults.stallFrom > 0 && number >= faults.stallFrom) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return LIBUSB_ERROR_TIMEOUT;
  }
  std::lock_guard<std::mutex> lock(h->mutex);
  if (h->out < 0) return LIBUSB_ERROR_NO_DEVICE;
  if (send(h->out, data, std::size_t(length), MSG_NOSIGNAL) != length) {
    return errno == EPIPE || errno == ECONNRESET ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_ERROR_IO;
  }
  pollfd wait{h->out, POLLIN, 0};
  if (poll(&wait, 1, int(timeoutMs)) != 1) return LIBUSB_ERROR_TIMEOUT;
  char answer[128];
  const ssize_t got = recv(h->out, answer, sizeof answer, MSG_DONTWAIT);
  const std::string status = got > 0 ? std::string(answer, std::size_t(got)) : std::string();
  if (status == "ok") {
    *transferred = length;
    return 0;
  }
  if (status.rfind("retry", 0) == 0) return LIBUSB_ERROR_IO;  // nothing taken
  return LIBUSB_ERROR_NO_DEVICE;
}

int inTransfer(libusb_device_handle* h, unsigned char* data, int length, int* transferred, unsigned timeoutMs) {
  libusb_device* device = h->device;
  std::unique_lock<std::mutex> lock(h->mutex);
  if (h->in < 0) h->in = connectSim(device->entry.simDir, "PIPE01");
  const int fd = h->in;
  lock.unlock();
  if (fd < 0) return LIBUSB_ERROR_NO_DEVICE;
  pollfd wait{fd, POLLIN, 0};
  if (poll(&wait, 1, int(timeoutMs)) == 1) {
    const ssize_t got = recv(fd, data, std::size_t(length), MSG_DONTWAIT);
    if (got >= 0) {
      *transferred = int(got);
      return 0;
    }
  }
  // Nothing came: a vanished device says so, as libusb does after an unplug.
  return simPresent(device->entry.simDir) ? LIBUSB_ERROR_TIMEOUT : LIBUSB_ERROR_NO_DEVICE;
}

}  // namespace

FAKE_EXPORT int libusb_init(libusb_context** ctx) {
  if (ctx == nullptr) return LIBUSB_ERROR_INVALID_PARAM;  // the library always keeps a context of its own
  *ctx = new libusb_context;
  return 0;
}

FAKE_EXPORT ssize_t libusb_get_device_list(libusb_context* ctx, libusb_device*** list) {
  libusb_context* c = ctx;
  if (c == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  std::vector<libusb_device*> found;
  for (const BusEntry& entry : readBus()) {
    std::lock_guard<std::mutex> lock(c->mutex);
    libusb_device*& device = c->devices[entry.path + "=" + entry.simDir];
    if (device == nullptr) {
      device = new libusb_device;  // kept while the context lives
      device->entry = entry;
    }
    if (device->gone || !simPresent(entry.simDir)) continue;
    found.push_back(device);
  }
  auto** out = static_cast<libusb_device**>(std::calloc(found.size() + 1, sizeof(libusb_device*)));
  for (std::size_t i = 0; i < found.size(); ++i) out[i] = found[i];
  *list = out;
  return ssize_t(found.size());
}

// Devices live as long as their context, so references are not counted.
FAKE_EXPORT void libusb_free_device_list(libusb_device** list, int) { std::free(list); }

FAKE_EXPORT libusb_device* libusb_ref_device(libusb_device* dev) { return dev; }

FAKE_EXPORT void libusb_unref_device(libusb_device*) {}

FAKE_EXPORT int libusb_get_device_descriptor(libusb_device* dev, libusb_device_descriptor* desc) {
  std::memset(desc, 0, sizeof *desc);
  desc->bLength = LIBUSB_DT_DEVICE_SIZE;
  desc->bDescriptorType = LIBUSB_DT_DEVICE;
  desc->bcdUSB = 0x0200;
  desc->bMaxPacketSize0 = 64;
  desc->idVendor = dev->entry.vendor;
  desc->idProduct = dev->entry.product;
  desc->iSerialNumber = dev->entry.serial.empty() ? 0 : 3;
  desc->bNumConfigurations = 1;
  return 0;
}

FAKE_EXPORT uint8_t libusb_get_bus_number(libusb_device* dev) {
  return uint8_t(std::atoi(dev->entry.path.c_str()));
}

FAKE_EXPORT int libusb_get_port_numbers(libusb_device* dev, uint8_t* ports, int length) {
  const std::string& path = dev->entry.path;
  std::size_t at = path.find('-');
  int count = 0;
  while (at != std::string::npos && at + 1 < path.size()) {
    if (count == length) return LIBUSB_ERROR_OVERFLOW;
    ports[count++] = uint8_t(std::atoi(path.c_str() + at + 1));
    at = path.find('.', at + 1);
  }
  return count;
}

FAKE_EXPORT uint8_t libusb_get_device_address(libusb_device* dev) {
  return uint8_t(1 + std::hash<std::string>{}(dev->entry.path) % 120);
}


FAKE_EXPORT const libusb_version* libusb_get_version(void) {
  static const libusb_version version{1, 0, 0, 0, "", "libusb-1.0 stand-in for tests"};
  return &version;
}

FAKE_EXPORT int libusb_open(libusb_device* dev, libusb_device_handle** handle) {
  if (readFaults().accessDenied) return LIBUSB_ERROR_ACCESS;
  if (dev->gone || !simPresent(dev->entry.simDir)) return LIBUSB_ERROR_NO_DEVICE;
  auto* h = new libusb_device_handle;
  h->device = libusb_ref_device(dev);
  h->faults = readFaults();
  *handle = h;
  return 0;
}

FAKE_EXPORT libusb_device* libusb_get_device(libusb_device_handle* handle) { return handle->device; }

FAKE_EXPORT int libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int) { return 0; }

// The claim is the device's one transfer on PIPE00: a device busy with another host's transfer
// refuses it, as a real device whose interface is claimed does.
FAKE_EXPORT int libusb_claim_interface(libusb_device_handle* handle, int interface) {
  if (interface != 0) return LIBUSB_ERROR_NOT_FOUND;
  std::lock_guard<std::mutex> lock(handle->mutex);
  if (handle->claimed) return 0;
  if (handle->device->gone) return LIBUSB_ERROR_NO_DEVICE;
  handle->out = connectSim(handle->device->entry.simDir, "PIPE00");
  if (handle->out < 0) return simPresent(handle->device->entry.simDir) ? LIBUSB_ERROR_BUSY : LIBUSB_ERROR_NO_DEVICE;
  handle->claimed = true;
  return 0;
}

FAKE_EXPORT int libusb_release_interface(libusb_device_handle* handle, int) {
  std::lock_guard<std::mutex> lock(handle->mutex);
  dropConnections(handle);
  handle->claimed = false;
  return 0;
}

FAKE_EXPORT void libusb_close(libusb_device_handle* handle) {
  if (handle == nullptr) return;
  dropConnections(handle);
  libusb_unref_device(handle->device);
  delete handle;
}

FAKE_EXPORT int libusb_clear_halt(libusb_device_handle*, unsigned char) { return 0; }

FAKE_EXPORT int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                                   int length) {
  const std::string& serial = handle->device->entry.serial;
  if (index != 3 || serial.empty()) return LIBUSB_ERROR_INVALID_PARAM;
  const int n = std::min(length - 1, int(serial.size()));
  std::memcpy(data, serial.data(), std::size_t(n));
  data[n] = 0;
  return n;
}

FAKE_EXPORT int libusb_get_active_config_descriptor(libusb_device*, libusb_config_descriptor** config) {
  auto* endpoints = new libusb_endpoint_descriptor[2]{};
  endpoints[0].bLength = LIBUSB_DT_ENDPOINT_SIZE;
  endpoints[0].bDescriptorType = LIBUSB_DT_ENDPOINT;
  endpoints[0].bEndpointAddress = kOutEndpoint;
  endpoints[0].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
  endpoints[0].wMaxPacketSize = 512;
  endpoints[1] = endpoints[0];
  endpoints[1].bEndpointAddress = kInEndpoint;
  auto* alt = new libusb_interface_descriptor{};
  alt->bLength = LIBUSB_DT_INTERFACE_SIZE;
  alt->bDescriptorType = LIBUSB_DT_INTERFACE;
  alt->bInterfaceNumber = 0;
  alt->bNumEndpoints = 2;
  alt->bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
  alt->endpoint = endpoints;
  auto* interface = new libusb_interface{};
  interface->altsetting = alt;
  interface->num_altsetting = 1;
  auto* c = new libusb_config_descriptor{};
  c->bLength = LIBUSB_DT_CONFIG_SIZE;
  c->bDescriptorType = LIBUSB_DT_CONFIG;
  c->bNumInterfaces = 1;
  c->bConfigurationValue = 1;
  c->interface = interface;
  *config = c;
  return 0;
}

FAKE_EXPORT void libusb_free_config_descriptor(libusb_config_descriptor* config) {
  if (config == nullptr) return;
  delete[] config->interface->altsetting->endpoint;
  delete config->interface->altsetting;
  delete config->interface;
  delete config;
}

FAKE_EXPORT int libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                                     int length, int* transferred, unsigned int timeout) {
  *transferred = 0;
  if (handle->device->gone) return LIBUSB_ERROR_NO_DEVICE;
  if (!handle->claimed) return LIBUSB_ERROR_IO;
  if (endpoint == kOutEndpoint) return outTransfer(handle, data, length, transferred, timeout);
  if (endpoint == kInEndpoint) return inTransfer(handle, data, length, transferred, timeout);
  return LIBUSB_ERROR_NOT_FOUND;
}

FAKE_EXPORT const char* libusb_error_name(int code) {
  switch (code) {
    case 0: return "LIBUSB_SUCCESS";
    case LIBUSB_ERROR_IO: return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_INVALID_PARAM: return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_ACCESS: return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE: return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_NOT_FOUND: return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_BUSY: return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT: return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_OVERFLOW: return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_PIPE: return "LIBUSB_ERROR_PIPE";
    default: return "LIBUSB_ERROR_OTHER";
  }
}
