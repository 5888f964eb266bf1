#include "download/usb_transport.h"

#include <unistd.h>

#include <cerrno>

#include "download/usb_library.h"

namespace vantor::download {

FdPipe::~FdPipe() { close(); }

bool FdPipe::write(const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return false;
  ssize_t n;
  do {
    n = ::write(fd_, data, size);
  } while (n < 0 && errno == EINTR);
  // The library keeps each write one message, so a write either hands over the whole buffer
  // or fails; a short count would mean lost bytes and is reported as a failure.
  return n >= 0 && static_cast<std::size_t>(n) == size;
}

long FdPipe::read(std::uint8_t* buffer, std::size_t size) {
  if (fd_ < 0) return -1;
  ssize_t n;
  do {
    n = ::read(fd_, buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

void FdPipe::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::unique_ptr<UsbPipe> LibraryUsbTransport::openDev() {
  const int fd = usbOpenDev();
  if (fd < 0) return nullptr;
  return std::make_unique<FdPipe>(fd);
}

std::unique_ptr<UsbPipe> LibraryUsbTransport::openFile(char* name) {
  const int fd = usbOpenFile(name);
  if (fd < 0) return nullptr;
  return std::make_unique<FdPipe>(fd);
}

bool probeDevice(UsbTransport& transport) { return transport.openDev() != nullptr; }

}  // namespace vantor::download
