/*
 * Opens connections to a running simulator over Unix SOCK_SEQPACKET sockets named
 * <folder>/<endpoint>. simOpen picks the folder: the only one in Q8NV_SIM_DIR, or, when several
 * are named or RZ8USB_SELECT is set, the one chooseDevice picks from the listing. connectTo then
 * waits for the simulator's one-byte answer, so a descriptor is returned only for an accepted
 * open.
 */
#include "download/rz8usb/sim_backend.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "download/rz8usb/descriptor.h"
#include "download/rz8usb/device_list.h"

namespace rz8usb {
namespace {

constexpr char kAccepted = '+';
constexpr char kBusy = '-';  // PIPE00 refused: another transfer is in progress

// -1, with errno saying why (EBUSY: another transfer is in progress).
int fail(int fd, int why = ENODEV) {
  // The socket is closed before errno is set, so close cannot overwrite the reason.
  if (fd >= 0) close(fd);
  errno = why;
  return -1;
}

// Connects to <folder>/<endpoint>; the socket once the simulator accepted, or -1.
int connectTo(const Config& config, const std::string& folder, const char* endpoint) {
  const std::string path = folder + "/" + endpoint;
  sockaddr_un address{};
  // sun_path must hold the path and its terminating zero, so a path exactly its size is refused as
  // well.
  if (path.size() >= sizeof(address.sun_path)) {
    debugLog(config, "socket path too long: %s", path.c_str());
    return -1;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    debugLog(config, "cannot connect to %s: %s", path.c_str(), std::strerror(errno));
    return fail(fd);
  }
  // The simulator accepts an open with one '+' message, and refuses it by closing (after a '-'
  // when another transfer is in progress).
  pollfd wait{fd, POLLIN, 0};
  int ready;
  do {
    // Waits up to openTimeoutMs for the answer and restarts after a signal; a time-out leaves
    // ready at 0.
    ready = poll(&wait, 1, config.openTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  char answer = 0;
  // MSG_DONTWAIT because poll has already reported data or a hang-up; a close with no '-' leaves
  // answer at 0 and yields ENODEV.
  if (ready != 1 || recv(fd, &answer, 1, MSG_DONTWAIT) != 1 || answer != kAccepted) {
    const bool busy = answer == kBusy;
    debugLog(config, "%s: %s", path.c_str(), busy ? "another transfer is in progress" : "open refused or not answered");
    return fail(fd, busy ? EBUSY : ENODEV);
  }
  return fd;
}

}  // namespace

bool simPresent(const Config& config, const std::string& folder) {
  // A copy with debug off keeps the probing of an absent simulator out of the debug log.
  Config quiet = config;
  quiet.debug = false;
  const int fd = connectTo(quiet, folder, "dev");
  if (fd < 0) return false;
  close(fd);
  return true;
}

int simOpen(const Config& config, const char* endpoint) {
  const std::vector<std::string> folders = simFolders(config);
  if (folders.empty()) {
    debugLog(config, "Q8NV_SIM_DIR is not set");
    return -1;
  }
  std::string folder = folders.front();
  // With one folder and no selection, that folder is used without listing; otherwise the same
  // choice rules as for USB apply, so a selection that names two simulators is refused.
  if (folders.size() > 1 || !config.select.empty()) {
    std::string error;
    const auto chosen = chooseDevice(config, listDevices(config), error);
    if (!chosen) {
      debugLog(config, "%s", error.c_str());
      return -1;
    }
    folder = chosen->simDir;
  }
  const int fd = connectTo(config, folder, endpoint);
  if (fd < 0) return -1;
  // If the configured time-outs cannot be set, the open fails and the socket is closed.
  if (!setTimeouts(fd, config.sendTimeoutMs, config.recvTimeoutMs)) return fail(fd);
  return fd;
}

}  // namespace rz8usb
