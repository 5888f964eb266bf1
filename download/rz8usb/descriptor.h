// What every descriptor the library hands out carries: send and receive time-outs, so a stalled
// or vanished device makes reads and writes fail instead of hanging.
#pragma once

namespace rz8usb {

// Sets SO_SNDTIMEO and SO_RCVTIMEO; false when the socket refused them.
bool setTimeouts(int fd, int sendTimeoutMs, int recvTimeoutMs);

}  // namespace rz8usb
