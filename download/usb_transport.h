// What the download engine, the presence monitor and the device console need of the USB
// transfer library, free of any toolkit: open the device or a pipe, then write, read, close.
// The real binding (LibraryUsbTransport) serves it through librz8usb.so; tests serve it with
// fakes that fail on command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vantor::download {

// An open descriptor of the library: the device or one of its pipes. Closed on destruction.
class UsbPipe {
 public:
  virtual ~UsbPipe() = default;
  // One synchronous write of the whole buffer (a write of 0 bytes included): true only when the
  // device has taken every byte of it.
  virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
  // The same write, running `meanwhile` once, while the device takes the bytes: work that does
  // not depend on the device's answer overlaps the device's time. By default it runs after.
  virtual bool write(const std::uint8_t* data, std::size_t size, const std::function<void()>& meanwhile) {
    const bool taken = write(data, size);
    meanwhile();
    return taken;
  }
  // Why the last write failed ("device unplugged", "timed out", ...); empty when not known.
  virtual std::string lastFailure() const { return {}; }
  // Whether the pipe has died (a "fail" answer, no answer in time, a vanished device): every
  // later write fails at once, so trying again gains nothing.
  virtual bool dead() const { return false; }
  // One synchronous read of at most `size` bytes: the count read, 0 at the end, -1 on failure.
  virtual long read(std::uint8_t* buffer, std::size_t size) = 0;
  // Closes the descriptor now; later calls fail. Also done by the destructor.
  virtual void close() = 0;
};

// A transport keeps the last open's failure (openFailure), so one object serves one thread:
// each thread that opens the device or a pipe (the presence poll, a download, Read USB) has its
// own. The pipes it gives are each used by one thread too.
class UsbTransport {
 public:
  virtual ~UsbTransport() = default;
  // The device, or nullptr when no device answers (open_dev gave -1).
  virtual std::unique_ptr<UsbPipe> openDev() = 0;
  // The pipe `name` (a writable NUL-terminated array, as the library takes it), or nullptr
  // when it cannot be opened (open_file gave -1, or the library or its export is missing).
  virtual std::unique_ptr<UsbPipe> openFile(char* name) = 0;
  // Why the last openFile gave nullptr, when it is known (the library missing, say); else empty.
  virtual std::string openFailure() const { return {}; }
};

// A descriptor the library gave, used with plain write, read and close. On an output pipe
// every write is answered by the device side with a status (download/pipe_status.h), which
// write() waits for: it returns true only for "ok". After a write that failed for good (the
// answer "fail", a descriptor that refuses the write, or no answer within the descriptor's
// send time-out and a margin) the pipe is dead and later writes fail at once. A pipe whose
// answer did not come is closed at once, so the device side drops that write rather than take
// it after the caller was told it failed.
class FdPipe final : public UsbPipe {
 public:
  enum class Kind { Device, Output, Input };
  FdPipe(int fd, Kind kind);
  ~FdPipe() override;
  FdPipe(const FdPipe&) = delete;
  FdPipe& operator=(const FdPipe&) = delete;

  bool write(const std::uint8_t* data, std::size_t size) override;
  bool write(const std::uint8_t* data, std::size_t size, const std::function<void()>& meanwhile) override;
  long read(std::uint8_t* buffer, std::size_t size) override;
  void close() override;
  std::string lastFailure() const override { return failure_; }
  bool dead() const override { return dead_; }
  int fd() const { return fd_; }

 private:
  bool send(const std::uint8_t* data, std::size_t size);  // the bytes out, one message
  bool awaitAnswer();                                     // the device's answer to them
  bool fail(std::string reason, bool dead);
  int fd_;
  Kind kind_;
  bool dead_ = false;
  std::string failure_;
};

// The kind of pipe the name opens: "PIPE00" is the output pipe, any other an input pipe.
FdPipe::Kind pipeKindOf(const char* name);

// The real binding: loads librz8usb.so around each open call (see usb_library.h).
class LibraryUsbTransport final : public UsbTransport {
 public:
  std::unique_ptr<UsbPipe> openDev() override;
  std::unique_ptr<UsbPipe> openFile(char* name) override;
  std::string openFailure() const override { return openFailure_; }

 private:
  std::string openFailure_;
};

// One open_dev call through the library: is a device there now? (The descriptor is closed.)
bool probeDevice(UsbTransport& transport);

}  // namespace vantor::download
