// The seam between the pump and libusb: one endpoint of a claimed interface. The real one is
// LibusbLink (libusb_host.cpp); tests use a fake.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rz8usb {

// Gone: the device is no longer there (unplugged).
enum class TransferResult { Ok, TimedOut, Failed, Gone };

class UsbLink {
 public:
  virtual ~UsbLink() = default;

  // One bulk OUT transfer of all `size` bytes (0: a zero-length packet). Ok only when every
  // byte went; TimedOut when the device did not take them within `timeoutMs`. `taken` is set to
  // the bytes the device took, also when the transfer failed.
  virtual TransferResult bulkOut(const std::uint8_t* data, std::size_t size, int timeoutMs,
                                 std::size_t& taken) = 0;

  // One bulk IN transfer into `buffer`; Ok with `received` set (0 for a zero-length packet),
  // TimedOut when nothing came within `timeoutMs`, Failed when the endpoint failed, Gone when
  // the device has gone.
  virtual TransferResult bulkIn(std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                                int timeoutMs) = 0;

  // A short text naming the last failure, for the log.
  virtual const char* lastError() const = 0;
};

}  // namespace rz8usb
