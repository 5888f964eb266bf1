// What the download engine, the presence monitor and the device console need of the USB
// transfer library, free of any toolkit: open the device or a pipe, then write, read, close.
// The real binding (LibraryUsbTransport) serves it through librz8usb.so; tests serve it with
// fakes that fail on command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantor::download {

// An open descriptor of the library: the device or one of its pipes. Closed on destruction.
class UsbPipe {
 public:
  virtual ~UsbPipe() = default;
  // One synchronous write of the whole buffer (a write of 0 bytes included); only success
  // counts. A successful write has handed over every byte.
  virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
  // One synchronous read of at most `size` bytes: the count read, 0 at the end, -1 on failure.
  virtual long read(std::uint8_t* buffer, std::size_t size) = 0;
  // Closes the descriptor now; later calls fail. Also done by the destructor.
  virtual void close() = 0;
};

class UsbTransport {
 public:
  virtual ~UsbTransport() = default;
  // The device, or nullptr when no device answers (open_dev gave -1).
  virtual std::unique_ptr<UsbPipe> openDev() = 0;
  // The pipe `name` (a writable NUL-terminated array, as the library takes it), or nullptr
  // when it cannot be opened (open_file gave -1, or the library or its export is missing).
  virtual std::unique_ptr<UsbPipe> openFile(char* name) = 0;
};

// A descriptor the library gave, used with plain write, read and close.
class FdPipe final : public UsbPipe {
 public:
  explicit FdPipe(int fd) : fd_(fd) {}
  ~FdPipe() override;
  FdPipe(const FdPipe&) = delete;
  FdPipe& operator=(const FdPipe&) = delete;

  bool write(const std::uint8_t* data, std::size_t size) override;
  long read(std::uint8_t* buffer, std::size_t size) override;
  void close() override;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The real binding: loads librz8usb.so around each open call (see usb_library.h).
class LibraryUsbTransport final : public UsbTransport {
 public:
  std::unique_ptr<UsbPipe> openDev() override;
  std::unique_ptr<UsbPipe> openFile(char* name) override;
};

// One open_dev call through the library: is a device there now? (The descriptor is closed.)
bool probeDevice(UsbTransport& transport);

}  // namespace vantor::download
