#include "download/rz8usb/usb_backend.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "download/rz8usb/descriptor.h"
#include "download/rz8usb/libusb_host.h"
#include "download/rz8usb/pump.h"

namespace rz8usb {

int usbOpenDevice(const Config& config) {
  std::string error;
  if (!libusbDeviceAttached(config, error)) {
    debugLog(config, "open_dev: %s", error.c_str());
    return -1;
  }
  // The caller only closes it: a socket whose peer is gone does.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  close(ends[1]);
  setTimeouts(ends[0], config.sendTimeoutMs, config.recvTimeoutMs);
  return ends[0];
}

namespace {

// One output pipe feeds the device at a time, in this process: an open of "PIPE00" waits
// (bounded) until the pump of the one before has ended and released the device. Other
// processes are kept out by the claim of the interface.
class OutputGate {
 public:
  bool enter(int waitMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ended_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !open_; })) return false;
    open_ = true;
    return true;
  }
  void leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    ended_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool open_ = false;
};

OutputGate& outputGate() {
  static OutputGate* gate = new OutputGate;  // the library is never unloaded; pumps may outlive exit
  return *gate;
}

}  // namespace

int usbOpenPipe(const Config& config, const char* name) {
  PumpDirection direction;
  if (std::strcmp(name, "PIPE00") == 0) {
    direction = PumpDirection::Out;
  } else if (std::strcmp(name, "PIPE01") == 0) {
    direction = PumpDirection::In;
  } else {
    debugLog(config, "open_file: no pipe '%s'", name);
    return -1;
  }
  const bool out = direction == PumpDirection::Out;
  if (out && !outputGate().enter(config.openTimeoutMs)) {
    debugLog(config, "open_file(%s): the output pipe opened before has not ended", name);
    errno = EBUSY;
    return -1;
  }
  std::string error;
  auto link = libusbOpenLink(config, direction, error);
  if (!link) {
    const int why = errno;  // EBUSY: another process has the interface
    debugLog(config, "open_file(%s): %s", name, error.c_str());
    if (out) outputGate().leave();
    errno = why;
    return -1;
  }
  PumpSettings settings;
  settings.sendTimeoutMs = config.sendTimeoutMs;
  settings.recvTimeoutMs = config.recvTimeoutMs;
  settings.pipeName = name;
  const bool debug = config.debug;
  settings.log = [debug](const std::string& text) {
    if (debug) std::fprintf(stderr, "librz8usb: %s\n", text.c_str());
  };
  if (out) settings.onExit = [] { outputGate().leave(); };
  const int fd = startPump(std::move(link), direction, std::move(settings));
  if (fd < 0 && out) outputGate().leave();
  return fd;
}

}  // namespace rz8usb
