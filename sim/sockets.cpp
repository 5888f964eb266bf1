/*
 * Creates and accepts non-blocking, close-on-exec Unix domain sockets, and reads or sends single
 * messages without blocking. acceptFrom can turn on SO_PASSCRED for a connection, and
 * receiveMessage relies on that to tell a 0-byte message apart from the end of the connection.
 */
#include "sim/sockets.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantor::sim {

int listenAt(const std::string& path, int type) {
  sockaddr_un address{};
  // The path and its terminating NUL must fit in sun_path, so a path as long as sun_path is
  // refused.
  if (path.size() >= sizeof(address.sun_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Removes an old socket file at the path so bind can succeed; its result is ignored because the
  // file may not exist.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0) {
    // close may change errno, so the bind or listen error is put back for the caller.
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

int acceptFrom(int listener, bool passCredentials) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return -1;
  if (passCredentials) {
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  }
  return fd;
}

Received receiveMessage(int fd, void* buffer, std::size_t capacity) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  iovec io{buffer, capacity};
  msghdr header{};
  header.msg_iov = &io;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(fd, &header, MSG_DONTWAIT);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {Received::WouldBlock, 0};
    return {Received::End, 0};
  }
  // With SO_PASSCRED every message carries credentials, so 0 bytes without control data is the
  // end, while 0 bytes with credentials is an empty message.
  if (n == 0 && header.msg_controllen == 0) return {Received::End, 0};
  return {Received::Message, static_cast<std::size_t>(n)};
}

bool sendMessage(int fd, const void* data, std::size_t size) {
  // A partial send counts as a failure, just like an error.
  return send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

}  // namespace vantor::sim
