#include "download/rz8usb/pump.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "download/pipe_status.h"
#include "download/rz8usb/descriptor.h"

namespace rz8usb {
namespace {

constexpr std::size_t kInBuffer = 16384;

// One message from the caller; `end` when the caller closed (a message always carries
// credentials, the end of the connection does not).
struct Message {
  bool end = false;
  std::size_t size = 0;
};

Message receive(int fd, std::vector<std::uint8_t>& buffer) {
  for (;;) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec io{buffer.data(), buffer.size()};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &header, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n == 0 && header.msg_controllen == 0)) return {true, 0};
    return {false, static_cast<std::size_t>(n)};
  }
}

bool callerClosed(int fd, int waitMs) {
  pollfd p{fd, 0, 0};
  return poll(&p, 1, waitMs) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

void answer(int fd, const std::string& status) {
  while (send(fd, status.data(), status.size(), MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// The answer to one finished transfer, and whether it leaves the pipe dead.
std::string verdictOf(TransferResult r, std::size_t taken, const UsbLink& link, bool& dead) {
  using vantor::download::WriteVerdict;
  namespace dl = vantor::download;
  switch (r) {
    case TransferResult::Ok:
      return dl::statusText(WriteVerdict::Taken);
    case TransferResult::TimedOut:
      dead = true;  // the device may have taken part of it
      return dl::statusText(WriteVerdict::Dead, dl::kReasonTimedOut);
    case TransferResult::Gone:
      dead = true;
      return dl::statusText(WriteVerdict::Dead, dl::kReasonUnplugged);
    case TransferResult::Failed:
      break;
  }
  const std::string reason = std::string(dl::kReasonIo) + " (" + link.lastError() + ")";
  if (taken == 0) return dl::statusText(WriteVerdict::Retry, reason);
  dead = true;
  return dl::statusText(WriteVerdict::Dead, reason + " after " + std::to_string(taken) + " bytes");
}

void pumpOut(UsbLink& link, int fd, const PumpSettings& s) {
  std::vector<std::uint8_t> buffer(kMaxOutMessage * 16);
  std::string dead;  // the answer of a dead pipe
  for (;;) {
    const Message m = receive(fd, buffer);
    if (m.end) break;
    if (!dead.empty()) {
      answer(fd, dead);
      continue;
    }
    std::size_t taken = 0;
    const TransferResult r = link.bulkOut(buffer.data(), m.size, s.sendTimeoutMs, taken);
    bool nowDead = false;
    const std::string status = verdictOf(r, taken, link, nowDead);
    if (r != TransferResult::Ok) s.log(s.pipeName + ": transfer of " + std::to_string(m.size) + " bytes: " + status);
    if (nowDead) dead = status;
    answer(fd, status);
  }
}

// Hands one message to the caller, waiting while its queue is full; false once it has closed.
bool deliver(int fd, const std::uint8_t* data, std::size_t size) {
  for (;;) {
    if (send(fd, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size)) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (callerClosed(fd, 0)) return false;
  }
}

void pumpIn(UsbLink& link, int fd, const PumpSettings& s) {
  // The pump's own sends wait at most one poll interval before it looks at the caller again.
  setTimeouts(fd, s.pollIntervalMs, s.pollIntervalMs);
  std::vector<std::uint8_t> buffer(kInBuffer);
  for (;;) {
    // What the caller writes on an input pipe goes nowhere.
    while (recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
    }
    if (callerClosed(fd, 0)) return;
    std::size_t got = 0;
    const TransferResult r = link.bulkIn(buffer.data(), buffer.size(), got, s.pollIntervalMs);
    if (r == TransferResult::TimedOut) continue;
    if (r == TransferResult::Failed || r == TransferResult::Gone) {
      s.log(s.pipeName + ": read failed (" + link.lastError() + ")");
      // Nothing more comes: the caller's reads fail at their time-out until it closes.
      while (!callerClosed(fd, -1)) {
      }
      return;
    }
    if (got == 0 && !deliver(fd, buffer.data(), 0)) return;
    for (std::size_t at = 0; at < got; at += kReadChunk) {
      const std::size_t n = std::min(kReadChunk, got - at);
      if (!deliver(fd, buffer.data() + at, n)) return;
    }
  }
}

}  // namespace

int startPump(std::shared_ptr<UsbLink> link, PumpDirection direction, PumpSettings settings) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  const int caller = ends[0];
  const int pumpEnd = ends[1];
  const int on = 1;
  const int smallest = 1;  // the kernel raises it to its minimum: a couple of chunks at most
  const bool configured = setsockopt(pumpEnd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0 &&
                          setsockopt(caller, SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest) == 0 &&
                          setTimeouts(caller, settings.sendTimeoutMs, settings.recvTimeoutMs);
  if (!configured) {
    close(caller);
    close(pumpEnd);
    return -1;
  }
  if (!settings.log) settings.log = [](const std::string&) {};
  try {
    std::thread([link = std::move(link), direction, pumpEnd, s = std::move(settings)]() mutable {
      if (direction == PumpDirection::Out) {
        pumpOut(*link, pumpEnd, s);
      } else {
        pumpIn(*link, pumpEnd, s);
      }
      close(pumpEnd);
      link.reset();  // releases the device before the exit is announced
      if (s.onExit) s.onExit();
    }).detach();
  } catch (const std::system_error&) {
    close(caller);
    close(pumpEnd);
    return -1;
  }
  return caller;
}

}  // namespace rz8usb
