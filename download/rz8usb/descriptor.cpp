/*
 * Puts send and receive time-outs on a socket, milliseconds turned into a timeval: 1500 ms is 1 s
 * and 500000 µs.
 */
#include "download/rz8usb/descriptor.h"

#include <sys/socket.h>
#include <sys/time.h>

namespace rz8usb {
namespace {

timeval toTimeval(int ms) { return timeval{ms / 1000, (ms % 1000) * 1000}; }

}  // namespace

bool setTimeouts(int fd, int sendTimeoutMs, int recvTimeoutMs) {
  const timeval send = toTimeval(sendTimeoutMs);
  const timeval recv = toTimeval(recvTimeoutMs);
  // The receive time-out is tried only when the send one succeeded.
  return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0 &&
         setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &recv, sizeof recv) == 0;
}

}  // namespace rz8usb
