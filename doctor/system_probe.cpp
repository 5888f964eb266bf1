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
  // Formats the version that the running libusb-1.0 reports.
  std::string usbLibraryVersion() override {
    const libusb_version* v = libusb_get_version();
    char text[64];
    std::snprintf(text, sizeof text, "libusb-1.0 %u.%u.%u", v->major, v->minor, v->micro);
    return text;
  }

  rz8usb::DeviceListing listDevices() override { return rz8usb::listDevices(rz8usb::readConfig()); }

  LibraryLoad loadLibrary(const std::string& fileName, const std::vector<std::string>& exports) override {
    LibraryLoad load;
    // RTLD_NOW resolves every symbol at load, so a library with an unresolved dependency fails
    // here rather than at a later call.
    void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      load.error = error != nullptr ? error : "not found";
      return load;
    }
    load.loaded = true;
    link_map* map = nullptr;
    // The link map's l_name is the path the loader chose; path stays empty when dlinfo gives none.
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
      load.path = map->l_name;
    }
    // Each export is only looked up and never called, and the handle is closed afterwards.
    for (const std::string& name : exports) {
      if (::dlsym(handle, name.c_str()) == nullptr) load.missing.push_back(name);
    }
    ::dlclose(handle);
    return load;
  }

};

}  // namespace

std::unique_ptr<DoctorProbe> systemProbe() { return std::make_unique<SystemProbe>(); }

}  // namespace vantor::doctor
