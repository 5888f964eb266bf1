// The binding to the USB transfer library, librz8usb.so.
//
// The library exports, with C linkage,
//     int open_dev(void);          a descriptor of the device, or -1 when none answers
//     int open_file(char *name);   a descriptor of the pipe `name`, or -1
// and the caller moves the bytes itself with write, read and close on the descriptors.
//
// Every use loads the library by name (normal search: LD_LIBRARY_PATH first, then the
// program's own library folder), looks the export up, calls it and releases the library right
// after the call; the descriptor stays valid. A library that cannot be loaded, or that lacks
// the export, counts as -1. Only the device console reader keeps the library loaded for its
// whole life: it uses UsbLibrary directly.
#pragma once

#include <memory>
#include <string>

namespace vantor::platform {
class DynamicLibrary;
}

namespace vantor::download {

inline constexpr const char* kUsbLibraryName = "librz8usb.so";

// Pipe names, kept by callers in a writable 32-byte character array (the export takes char*).
inline constexpr const char* kOutputPipeName = "PIPE00";  // host to device
inline constexpr const char* kInputPipeName = "PIPE01";   // device to host
inline constexpr int kPipeNameSize = 32;

// Why an open of the output pipe was refused, when another transfer holds the device.
inline constexpr const char* kAnotherTransferRunning = "another transfer is running";

// One load of the library, held until the object goes away.
class UsbLibrary {
 public:
  // nullptr when the library cannot be loaded; `error` then gets the loader's reason.
  static std::unique_ptr<UsbLibrary> load(std::string* error = nullptr);
  ~UsbLibrary();
  UsbLibrary(const UsbLibrary&) = delete;
  UsbLibrary& operator=(const UsbLibrary&) = delete;

  int openDev() const;              // -1 when the export is missing or no device answers
  // -1 when the export is missing (`error` says so) or the pipe cannot be opened (`error` says
  // the library's reason: "another transfer is running" when it answers EBUSY, as only one
  // output pipe feeds the device at a time; the system's text of any other errno it sets).
  int openFile(char* name, std::string* error = nullptr) const;

 private:
  explicit UsbLibrary(std::unique_ptr<platform::DynamicLibrary> library);
  std::unique_ptr<platform::DynamicLibrary> library_;
};

// Load, call, release: the way every caller but the console reader uses the library. When
// the library or its export is missing, `error` says so.
int usbOpenDev();
int usbOpenFile(char* name, std::string* error = nullptr);

}  // namespace vantor::download
