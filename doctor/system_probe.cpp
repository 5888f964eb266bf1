// The doctor's probe of this machine: the USB bus through libusb-1.0, libraries through the
// dynamic loader with the same search our programs use.
#include <dlfcn.h>
#include <libusb.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>

#include "doctor/doctor_probe.h"

namespace vantor::doctor {
namespace {

class SystemProbe : public DoctorProbe {
 public:
  ~SystemProbe() override {
    if (context_ != nullptr) libusb_exit(context_);
  }

  std::string usbLibraryVersion() override {
    const libusb_version* v = libusb_get_version();
    char text[64];
    std::snprintf(text, sizeof text, "libusb-1.0 %u.%u.%u", v->major, v->minor, v->micro);
    return text;
  }

  UsbScan scanUsb(UsbIds ids) override {
    UsbScan scan;
    if (context_ == nullptr) {
      const int rc = libusb_init(&context_);
      if (rc != 0) {
        context_ = nullptr;
        scan.busReadable = false;
        scan.detail = libusb_error_name(rc);
        return scan;
      }
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_, &list);
    if (count < 0) {
      scan.busReadable = false;
      scan.detail = libusb_error_name(static_cast<int>(count));
      return scan;
    }
    for (ssize_t i = 0; i < count; ++i) {
      libusb_device_descriptor d{};
      if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != ids.vendor || d.idProduct != ids.product) {
        continue;
      }
      char node[64];
      std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(list[i]),
                    libusb_get_device_address(list[i]));
      scan.node = node;
      libusb_device_handle* handle = nullptr;
      const int rc = libusb_open(list[i], &handle);
      if (rc == 0) {
        libusb_close(handle);
        scan.access = DeviceAccess::Accessible;
        break;  // one the user may open is all a download needs
      }
      scan.access = rc == LIBUSB_ERROR_ACCESS ? DeviceAccess::PermissionDenied : DeviceAccess::OpenFailed;
      scan.detail = libusb_error_name(rc);
    }
    libusb_free_device_list(list, 1);
    return scan;
  }

  LibraryLoad loadLibrary(const std::string& fileName, const std::vector<std::string>& exports) override {
    LibraryLoad load;
    void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      load.error = error != nullptr ? error : "not found";
      return load;
    }
    load.loaded = true;
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
      load.path = map->l_name;
    }
    for (const std::string& name : exports) {
      if (::dlsym(handle, name.c_str()) == nullptr) load.missing.push_back(name);
    }
    ::dlclose(handle);
    return load;
  }

  bool simulatorAnswers() override {
    void* handle = ::dlopen("librz8usb.so", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    auto openDev = reinterpret_cast<int (*)()>(::dlsym(handle, "open_dev"));
    const int fd = openDev != nullptr ? openDev() : -1;
    if (fd >= 0) ::close(fd);
    ::dlclose(handle);
    return fd >= 0;
  }

 private:
  libusb_context* context_ = nullptr;
};

}  // namespace

std::unique_ptr<DoctorProbe> systemProbe() { return std::make_unique<SystemProbe>(); }

}  // namespace vantor::doctor
