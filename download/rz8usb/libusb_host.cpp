/*
 * Finds, lists and opens the real device through libusb, and hands out UsbLink objects that run
 * bulk transfers on one endpoint. A listing walks the bus once and keeps devices with the
 * configured ids, optionally opening each for a moment to learn access and serial. chooseDevice
 * picks from that listing, and the chosen path is then looked up on the bus again for a fresh
 * device reference. openShared keeps one open, claimed handle behind a weak pointer under a mutex,
 * so pipes opened while it is alive reuse it, and the last LibusbLink to drop it releases the
 * interface and closes the handle.
 */
#include "download/rz8usb/libusb_host.h"

#include <libusb.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>

namespace rz8usb {
namespace {

// The process's libusb context, made on first use and kept: the library is never unloaded.
libusb_context* context(std::string& error) {
  // The static local is initialised once, and thread-safely; a failed libusb_init is stored as
  // nullptr, so every later call reports the same error without trying again.
  static libusb_context* shared = [] {
    libusb_context* made = nullptr;
    return libusb_init(&made) == 0 ? made : nullptr;
  }();
  if (shared == nullptr) error = "libusb cannot start";
  return shared;
}

// "BUS-PORT.PORT...", as the kernel names the device's place on the bus.
std::string devicePath(libusb_device* device) {
  std::uint8_t ports[16];
  // libusb_get_port_numbers returns the count written, or a negative error, in which case the loop
  // adds nothing and the path is the bare bus number. For example, bus 1 with ports {4, 2} gives
  // "1-4.2".
  const int count = libusb_get_port_numbers(device, ports, sizeof ports);
  std::string path = std::to_string(libusb_get_bus_number(device));
  for (int i = 0; i < count; ++i) path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return path;
}

// Whether any interface of the device is vendor-specific (a device that might be ours).
bool vendorSpecific(libusb_device* device, const libusb_device_descriptor& d) {
  // A vendor class on the device itself is enough; otherwise every alternate setting of every
  // interface of the active configuration is checked, and a device whose configuration cannot be
  // read counts as not vendor-specific.
  if (d.bDeviceClass == LIBUSB_CLASS_VENDOR_SPEC) return true;
  libusb_config_descriptor* configuration = nullptr;
  if (libusb_get_active_config_descriptor(device, &configuration) != 0) return false;
  bool found = false;
  for (int i = 0; i < configuration->bNumInterfaces && !found; ++i) {
    const libusb_interface& alternatives = configuration->interface[i];
    for (int a = 0; a < alternatives.num_altsetting && !found; ++a) {
      found = alternatives.altsetting[a].bInterfaceClass == LIBUSB_CLASS_VENDOR_SPEC;
    }
  }
  libusb_free_config_descriptor(configuration);
  return found;
}

// Opens the device for a moment: whether this user may, and its serial string.
void probeAccess(libusb_device* device, const libusb_device_descriptor& d, DeviceEntry& entry) {
  libusb_device_handle* handle = nullptr;
  const int rc = libusb_open(device, &handle);
  // On failure the serial stays empty, so a device this user cannot open is never chosen by
  // serial.
  if (rc != 0) {
    entry.access = rc == LIBUSB_ERROR_ACCESS ? Access::Denied : Access::Failed;
    entry.accessDetail = libusb_error_name(rc);
    return;
  }
  entry.access = Access::Yes;
  unsigned char text[256];
  // Index 0 means the device has no serial string; a read that fails or returns nothing leaves the
  // serial empty.
  if (d.iSerialNumber != 0 &&
      libusb_get_string_descriptor_ascii(handle, d.iSerialNumber, text, sizeof text) > 0) {
    entry.serial = reinterpret_cast<const char*>(text);
  }
  libusb_close(handle);
}

// The attached device at `path` (a new reference), or nullptr.
libusb_device* deviceAt(libusb_context* ctx, const std::string& path) {
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(ctx, &list);
  libusb_device* found = nullptr;
  // The listing carries only strings, so the chosen device is found again by its rebuilt path; the
  // reference taken here outlives the list, whose own references are dropped when it is freed with
  // unref set to 1.
  for (ssize_t i = 0; i < count && found == nullptr; ++i) {
    if (devicePath(list[i]) == path) found = libusb_ref_device(list[i]);
  }
  // A negative count means no list was allocated, so nothing is freed.
  if (count >= 0) libusb_free_device_list(list, 1);
  return found;
}

// The device the configuration chooses (a new reference), or nullptr with `error` set.
libusb_device* chosenDevice(libusb_context* ctx, const Config& config, std::string& error) {
  // Serials are read only for a choice that may name one: a path of one device may be the
  // serial of another, and a choice must name exactly one.
  const DeviceListing listing = libusbListDevices(config, false, !config.select.empty() && selectsBySerial(config.select));
  const std::optional<DeviceEntry> chosen = chooseDevice(config, listing, error);
  if (!chosen) return nullptr;
  libusb_device* device = deviceAt(ctx, chosen->path);
  // The device may be unplugged between the listing and this second walk of the bus; that is
  // reported as an error and no other device is chosen instead.
  if (device == nullptr) error = "device " + chosen->path + " went away";
  return device;
}

// One open device with its interface claimed, shared by the pipes open at the same time.
struct SharedDevice {
  libusb_device_handle* handle = nullptr;
  int interface = 0;
  ~SharedDevice() {
    // This runs when the last holder, a LibusbLink or openShared's caller, drops its pointer, so
    // the claim lasts as long as some pipe uses it.
    libusb_release_interface(handle, interface);
    libusb_close(handle);
  }
};

std::mutex g_deviceMutex;
// Weak, so this global never keeps the handle open by itself; after the last pipe closes, lock()
// yields empty and the next open starts afresh.
std::weak_ptr<SharedDevice> g_device;  // the one in use, while a pipe holds it

std::shared_ptr<SharedDevice> openShared(libusb_context* ctx, const Config& config, std::string& error) {
  // The lock covers choosing, comparing and opening, so two pipes opened at the same time cannot
  // both open and claim the device.
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  libusb_device* device = chosenDevice(ctx, config, error);
  if (device == nullptr) {
    errno = ENODEV;
    return nullptr;
  }
  auto current = g_device.lock();
  // Reused only when the open handle belongs to the chosen device and claims the configured
  // interface; the extra reference from chosenDevice is dropped because the handle keeps its own.
  if (current && libusb_get_device(current->handle) == device && current->interface == config.interface) {
    libusb_unref_device(device);
    return current;
  }
  libusb_device_handle* handle = nullptr;
  const int opened = libusb_open(device, &handle);
  // libusb_open takes its own reference on success, so the one from chosenDevice is dropped
  // whether or not the open worked.
  libusb_unref_device(device);
  if (opened != 0) {
    error = std::string("cannot open the device: ") + libusb_error_name(opened);
    errno = opened == LIBUSB_ERROR_ACCESS ? EACCES : ENODEV;
    return nullptr;
  }
  // A kernel driver bound to the interface is detached while the claim lasts, so a bound driver
  // alone does not make the claim fail.
  libusb_set_auto_detach_kernel_driver(handle, 1);
  if (const int claimed = libusb_claim_interface(handle, config.interface); claimed != 0) {
    error = std::string("cannot claim the interface: ") + libusb_error_name(claimed);
    libusb_close(handle);
    errno = claimed == LIBUSB_ERROR_BUSY ? EBUSY : ENODEV;  // busy: another transfer holds it
    return nullptr;
  }
  auto shared = std::make_shared<SharedDevice>();
  shared->handle = handle;
  shared->interface = config.interface;
  // Stored only after the claim succeeded, so a failed open never leaves a handle for later opens
  // to reuse.
  g_device = shared;
  return shared;
}

// The first bulk endpoint of the interface in the direction, or nullopt.
std::optional<std::uint8_t> firstBulkEndpoint(libusb_device_handle* handle, int interface, bool in) {
  libusb_config_descriptor* configuration = nullptr;
  if (libusb_get_active_config_descriptor(libusb_get_device(handle), &configuration) != 0) return std::nullopt;
  std::optional<std::uint8_t> found;
  for (int i = 0; i < configuration->bNumInterfaces && !found; ++i) {
    const libusb_interface& candidates = configuration->interface[i];
    // Only the first alternate setting of the interface with the configured number is searched,
    // and the search stops at the first bulk endpoint whose direction bit matches.
    if (candidates.num_altsetting < 1 || candidates.altsetting[0].bInterfaceNumber != interface) continue;
    const libusb_interface_descriptor& alt = candidates.altsetting[0];
    for (int e = 0; e < alt.bNumEndpoints && !found; ++e) {
      const libusb_endpoint_descriptor& ep = alt.endpoint[e];
      const bool isBulk = (ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK;
      const bool isIn = (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
      if (isBulk && isIn == in) found = ep.bEndpointAddress;
    }
  }
  libusb_free_config_descriptor(configuration);
  return found;
}

// The pump tells apart a time-out, an unplugged device and any other failure, and from these and
// the byte count decides between retry and a dead pipe.
TransferResult classify(int rc) {
  switch (rc) {
    case LIBUSB_ERROR_TIMEOUT: return TransferResult::TimedOut;
    case LIBUSB_ERROR_NO_DEVICE: return TransferResult::Gone;
    default: return TransferResult::Failed;
  }
}

class LibusbLink : public UsbLink {
 public:
  LibusbLink(std::shared_ptr<SharedDevice> device, std::uint8_t endpoint)
      : device_(std::move(device)), endpoint_(endpoint) {}

  TransferResult bulkOut(const std::uint8_t* data, std::size_t size, int timeoutMs,
                         std::size_t& taken) override {
    // libusb is never given a null buffer: a zero-length write points at this byte and sends a
    // zero-length packet.
    static std::uint8_t none = 0;
    int done = 0;
    const int rc = libusb_bulk_transfer(device_->handle, endpoint_,
                                        size > 0 ? const_cast<std::uint8_t*>(data) : &none,
                                        static_cast<int>(size), &done, static_cast<unsigned>(timeoutMs));
    last_ = rc;
    // A short transfer is not Ok even when rc is 0; classify(0) then falls to its default and
    // gives Failed, while `taken` tells the pump how many bytes went.
    taken = done > 0 ? static_cast<std::size_t>(done) : 0;
    if (rc == 0 && taken == size) return TransferResult::Ok;
    // A halted endpoint is cleared so that later transfers can run; this transfer is still
    // reported by classify.
    if (rc == LIBUSB_ERROR_PIPE) libusb_clear_halt(device_->handle, endpoint_);  // the endpoint halted
    return classify(rc);
  }

  TransferResult bulkIn(std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                        int timeoutMs) override {
    int done = 0;
    const int rc = libusb_bulk_transfer(device_->handle, endpoint_, buffer, static_cast<int>(capacity), &done,
                                        static_cast<unsigned>(timeoutMs));
    last_ = rc;
    received = static_cast<std::size_t>(done);
    // A time-out that still delivered bytes counts as Ok with what arrived; only an empty time-out
    // is TimedOut, which the IN pump takes as nothing yet.
    if (rc == 0 || (rc == LIBUSB_ERROR_TIMEOUT && done > 0)) return TransferResult::Ok;
    return classify(rc);
  }

  const char* lastError() const override { return libusb_error_name(last_); }

 private:
  std::shared_ptr<SharedDevice> device_;
  std::uint8_t endpoint_;
  int last_ = 0;
};

}  // namespace

bool libusbDeviceAttached(const Config& config, std::string& error) {
  libusb_context* ctx = context(error);
  if (ctx == nullptr) return false;
  // When the selection may name a serial, choosing briefly opens each matching device to read it;
  // the returned reference only proves the choice and is dropped at once.
  libusb_device* device = chosenDevice(ctx, config, error);
  if (device == nullptr) return false;
  libusb_unref_device(device);
  return true;
}

DeviceListing libusbListDevices(const Config& config, bool all, bool probe) {
  DeviceListing listing;
  // A failed context sets readable to false with a detail, as a failed bus read does below, so
  // callers can tell an unreadable bus from an empty one.
  libusb_context* ctx = context(listing.detail);
  if (ctx == nullptr) {
    listing.readable = false;
    return listing;
  }
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(ctx, &list);
  if (count < 0) {
    listing.readable = false;
    listing.detail = libusb_error_name(static_cast<int>(count));
    return listing;
  }
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
    DeviceEntry entry;
    entry.ids = {d.idVendor, d.idProduct};
    entry.matches = d.idVendor == config.device.vendor && d.idProduct == config.device.product;
    // Without `all`, only the configured vendor and product ids pass; with it, other devices are
    // kept too, with matches false, when vendorSpecific finds a vendor class.
    if (!entry.matches && !(all && vendorSpecific(list[i], d))) continue;
    entry.path = devicePath(list[i]);
    char node[64];
    // For example, bus 1 and device address 5 give "/dev/bus/usb/001/005".
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(list[i]),
                  libusb_get_device_address(list[i]));
    entry.node = node;
    // Without probe, access keeps its default of Yes and the serial stays empty.
    if (probe) probeAccess(list[i], d, entry);
    listing.devices.push_back(entry);
  }
  libusb_free_device_list(list, 1);
  return listing;
}

std::shared_ptr<UsbLink> libusbOpenLink(const Config& config, PumpDirection direction, std::string& error) {
  libusb_context* ctx = context(error);
  if (ctx == nullptr) {
    errno = ENODEV;
    return nullptr;
  }
  auto device = openShared(ctx, config, error);
  if (!device) return nullptr;
  const bool in = direction == PumpDirection::In;
  std::optional<std::uint8_t> endpoint = in ? config.pipe01 : config.pipe00;
  // A configured endpoint address is used as given; only when none is configured are the
  // interface's descriptors searched.
  if (!endpoint) endpoint = firstBulkEndpoint(device->handle, config.interface, in);
  if (!endpoint) {
    error = in ? "no bulk IN endpoint" : "no bulk OUT endpoint";
    errno = ENODEV;
    return nullptr;
  }
  // The link takes over the shared device, so the interface stays claimed until the pump drops the
  // link.
  return std::make_shared<LibusbLink>(std::move(device), *endpoint);
}

}  // namespace rz8usb
