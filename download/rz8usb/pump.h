// The pump: one thread per open pipe that moves messages between one end of a SOCK_SEQPACKET
// socket pair and a USB endpoint. The caller gets the other end and uses plain read, write and
// close on it.
//
// Out (host to device): each write of the caller is one bulk transfer, a 0-byte write a
// zero-length packet, and is answered with one status message once the transfer has ended
// (download/pipe_status.h): "ok" when the device took every byte, "retry" when it took none and
// the endpoint is still good, "fail" otherwise. After a "fail" the pipe is dead: every later
// write is answered "fail" at once and nothing more reaches the device, so no byte is ever sent
// twice. Since the caller reads each answer before it writes again, nothing is in flight when it
// closes.
//
// In (device to host): every bulk IN transfer is handed on in messages of at most kReadChunk
// bytes (a zero-length packet as an empty message). After a failure the pump sends nothing
// more, so the caller's reads fail at their receive time-out; the pump ends when the caller
// closes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "download/rz8usb/usb_link.h"

namespace rz8usb {

enum class PumpDirection { Out, In };

struct PumpSettings {
  int sendTimeoutMs = 2000;     // SO_SNDTIMEO of the caller's end; also the bulk OUT time-out
  int recvTimeoutMs = 500;      // SO_RCVTIMEO of the caller's end
  int pollIntervalMs = 200;     // bulk IN time-out, so the pump notices a closed caller
  std::string pipeName;         // for the log
  std::function<void(const std::string&)> log;  // failures, for RZ8USB_DEBUG; default: none
  std::function<void()> onExit;                 // called by the pump thread as its last step
};

inline constexpr std::size_t kReadChunk = 64;        // callers read at most 64 bytes
inline constexpr std::size_t kMaxOutMessage = 4096;  // the largest write the small buffer takes

// Starts a pump on `link` and returns the caller's descriptor, or -1 (with nothing started).
int startPump(std::shared_ptr<UsbLink> link, PumpDirection direction, PumpSettings settings);

}  // namespace rz8usb
