/*
 * Connects to the simulator's control socket in the given folder, sends one line and prints the
 * one reply line it gets back.
 */
#include "sim/control_client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantor::sim {

int runControlClient(const std::string& dir, const std::string& line) {
  const std::string path = dir + "/control";
  sockaddr_un address{};
  // sun_path must also hold the terminating NUL that the memcpy below copies.
  if (path.size() >= sizeof(address.sun_path)) {
    std::fprintf(stderr, "q8nv-sim: folder name too long: %s\n", dir.c_str());
    return 1;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval timeout{5, 0};
  // Waiting for the reply gives up after five seconds of silence.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "q8nv-sim: no simulator at %s: %s\n", path.c_str(), std::strerror(errno));
    if (fd >= 0) close(fd);
    return 1;
  }
  const std::string request = line + "\n";
  std::string reply;
  // MSG_NOSIGNAL stops a departed simulator from raising SIGPIPE here. The reply is read byte by
  // byte up to its newline, and an empty reply is still printed.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
    char c;
    while (recv(fd, &c, 1, 0) == 1 && c != '\n') reply += c;
  }
  close(fd);
  std::printf("%s\n", reply.c_str());
  return reply.rfind("ok", 0) == 0 ? 0 : 1;
}

}  // namespace vantor::sim
