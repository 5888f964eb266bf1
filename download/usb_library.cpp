/*
 * Wraps one load of the USB transfer library and looks up its open_dev or open_file export on each
 * call. The free functions load it, call once and let the unique_ptr release it when they return.
 */
#include "download/usb_library.h"

#include <cerrno>
#include <cstring>

#include "platform/dynamic_library.h"

namespace vantor::download {
namespace {
using OpenDevFn = int (*)();
using OpenFileFn = int (*)(char*);
}  // namespace

std::unique_ptr<UsbLibrary> UsbLibrary::load(std::string* error) {
  auto library = platform::DynamicLibrary::open(kUsbLibraryName);
  if (!library) {
    // The loader's own text follows the library name, so the caller sees why the load failed.
    if (error != nullptr) *error = std::string(kUsbLibraryName) + " cannot be loaded: " + platform::DynamicLibrary::lastError();
    return nullptr;
  }
  return std::unique_ptr<UsbLibrary>(new UsbLibrary(std::move(library)));
}

UsbLibrary::UsbLibrary(std::unique_ptr<platform::DynamicLibrary> library)
    : library_(std::move(library)) {}

UsbLibrary::~UsbLibrary() = default;

int UsbLibrary::openDev() const {
  const auto fn = library_->function<OpenDevFn>("open_dev");
  if (fn == nullptr) return -1;
  const int fd = fn();
  // Any negative result from the export becomes -1, so callers test against one value.
  return fd < 0 ? -1 : fd;
}

int UsbLibrary::openFile(char* name, std::string* error) const {
  const auto fn = library_->function<OpenFileFn>("open_file");
  if (fn == nullptr) {
    if (error != nullptr) *error = std::string(kUsbLibraryName) + " has no open_file";
    return -1;
  }
  // Cleared first, so a failure that leaves errno at 0 leaves `error` as it was rather than giving
  // a stale reason.
  errno = 0;
  const int fd = fn(name);
  if (fd >= 0) return fd;
  const int reason = errno;
  if (error != nullptr && reason != 0) *error = reason == EBUSY ? kAnotherTransferRunning : std::strerror(reason);
  return -1;
}

int usbOpenDev() {
  const auto library = UsbLibrary::load();
  return library ? library->openDev() : -1;
}

int usbOpenFile(char* name, std::string* error) {
  const auto library = UsbLibrary::load(error);
  return library ? library->openFile(name, error) : -1;
}

}  // namespace vantor::download
