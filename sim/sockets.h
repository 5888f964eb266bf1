// Unix socket helpers of the simulator: listening sockets and reading one message while telling
// a message of 0 bytes apart from the end of the connection.
#pragma once

#include <cstddef>
#include <string>

namespace vantor::sim {

// A non-blocking listening socket bound to `path` (an old socket file there is replaced);
// -1 with errno on failure. `type` is SOCK_SEQPACKET or SOCK_STREAM.
int listenAt(const std::string& path, int type);

// Accepts one pending connection (non-blocking, close-on-exec); -1 when none is pending.
// With `passCredentials`, every message read later carries the sender's credentials.
int acceptFrom(int listener, bool passCredentials);

struct Received {
  enum Kind { Message, WouldBlock, End } kind = End;
  std::size_t size = 0;  // Message: its length, 0 included
};

// Reads one message of a SOCK_SEQPACKET connection opened with passCredentials: a message
// always carries credentials, so a zero-length read without them is the end of the connection.
Received receiveMessage(int fd, void* buffer, std::size_t capacity);

// Sends one message without blocking and without SIGPIPE; false when it could not be sent.
bool sendMessage(int fd, const void* data, std::size_t size);

}  // namespace vantor::sim
