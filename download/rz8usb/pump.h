// The pump: one thread per open pipe that moves messages between one end of a SOCK_SEQPACKET
// socket pair and a USB endpoint. The caller gets the other end and uses plain read, write and
// close on it.
//
// Out (host to device): each write of the caller is one bulk transfer, a 0-byte write a
// zero-length packet. The caller's send buffer is the smallest the kernel allows, so only a
// couple of chunks wait behind the one in transfer. After a failed transfer the pump shuts its
// end for reading: the caller's next write fails (EPIPE), and chunks still queued are reported
// as dropped. When the caller closes, the pump finishes the queued chunks; every failure is
// written to the log (standard error), never dropped silently.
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
  std::function<void(const std::string&)> log;  // default: a line on standard error
  std::function<void()> onExit;                 // called by the pump thread as its last step
};

inline constexpr std::size_t kReadChunk = 64;        // callers read at most 64 bytes
inline constexpr std::size_t kMaxOutMessage = 4096;  // the largest write the small buffer takes

// Starts a pump on `link` and returns the caller's descriptor, or -1 (with nothing started).
int startPump(std::shared_ptr<UsbLink> link, PumpDirection direction, PumpSettings settings);

}  // namespace rz8usb
