// A shared library loaded by name at run time (dlopen with the normal search: LD_LIBRARY_PATH
// first, then the program's own library folder) and released when the object goes away.
#pragma once

#include <memory>
#include <string>

namespace vantor::platform {

class DynamicLibrary {
 public:
  // Loads `fileName` (for example "librz8usb.so"); nullptr when it cannot be loaded.
  static std::unique_ptr<DynamicLibrary> open(const std::string& fileName);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Address of an exported symbol, nullptr when the library lacks it.
  void* symbol(const char* name) const;

  template <typename Fn>
  Fn function(const char* name) const {
    return reinterpret_cast<Fn>(symbol(name));
  }

  // The loader's text for the last failure to open (for diagnostics).
  static std::string lastError();

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace vantor::platform
