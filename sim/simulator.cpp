#include "sim/simulator.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "download/pipe_status.h"
#include "sim/sockets.h"

namespace vantor::sim {
namespace {

constexpr std::size_t kMessageCapacity = 1 << 20;  // above any socket buffer: never truncates
constexpr std::size_t kConsoleChunk = 64;          // the host reads at most 64 bytes per read
constexpr int kReadsPerTurn = 64;
constexpr auto kRateBurst = std::chrono::milliseconds(2);  // what a rate-limited device takes at once
// How long the device keeps watching PIPE00 for the host's next write after answering one.
constexpr auto kKeepWatching = std::chrono::microseconds(100);
const char kOpenAccepted = '+';
const char kOpenBusy = '-';  // an open of PIPE00 refused while another transfer is in progress
// Answers to PIPE00 writes.
const std::string kStatusOk = download::statusText(download::WriteVerdict::Taken);
const std::string kStatusRetryIo = download::statusText(download::WriteVerdict::Retry, download::kReasonIo);
const std::string kStatusFailGone =
    download::statusText(download::WriteVerdict::Dead, download::kReasonUnplugged);

const char* endpointName(int index) {
  static const char* kNames[] = {"control", "dev", "PIPE00", "PIPE01"};
  return kNames[index];
}

}  // namespace

Simulator::Simulator(SimOptions options)
    : options_(std::move(options)),
      flash_(options_.dir + "/flash"),
      journal_(options_.dir + "/journal.log"),
      present_(options_.present),
      buffer_(kMessageCapacity) {}

Simulator::~Simulator() {
  for (auto& c : connections_) close(c.fd);
  for (const auto& [endpoint, fd] : listeners_) {
    close(fd);
    unlink(path(endpointName(int(endpoint))).c_str());
  }
  if (!listeners_.empty()) unlink(path("ready").c_str());
  if (signalFd_ >= 0) close(signalFd_);
}

bool Simulator::start() {
  if (!journal_.ok()) {
    std::fprintf(stderr, "q8nv-sim: cannot write the journal: %s\n", journal_.problem().c_str());
    return false;
  }
  for (Endpoint e : {Endpoint::Control, Endpoint::Dev, Endpoint::Pipe00, Endpoint::Pipe01}) {
    const std::string where = path(endpointName(int(e)));
    const int fd = listenAt(where, e == Endpoint::Control ? SOCK_STREAM : SOCK_SEQPACKET);
    if (fd < 0) {
      std::fprintf(stderr, "q8nv-sim: cannot listen on %s: %s\n", where.c_str(), std::strerror(errno));
      return false;
    }
    listeners_[e] = fd;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  signalFd_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a flash model past the file size limit fails its write (EFBIG)

  const std::string serialPath = path("serial");
  if (options_.serial.empty()) {
    unlink(serialPath.c_str());
  } else if (std::FILE* f = std::fopen((serialPath + ".new").c_str(), "w")) {
    std::fprintf(f, "%s\n", options_.serial.c_str());
    std::fclose(f);
    std::rename((serialPath + ".new").c_str(), serialPath.c_str());
  }

  started_ = std::chrono::steady_clock::now();
  nextTick_ = started_;
  const std::string readyPath = path("ready");
  const std::string partial = readyPath + ".new";
  if (std::FILE* f = std::fopen(partial.c_str(), "w")) {
    std::fprintf(f, "%d\n", int(getpid()));
    std::fclose(f);
  }
  if (std::rename(partial.c_str(), readyPath.c_str()) != 0) {
    std::fprintf(stderr, "q8nv-sim: cannot write %s\n", readyPath.c_str());
    return false;
  }
  std::printf("q8nv-sim: listening in %s\n", options_.dir.c_str());
  std::fflush(stdout);
  log(present_ ? "present" : "absent");
  return true;
}

void Simulator::journal(const std::string& line) {
  // A full disk: the line is not there, and whoever watches the simulator is told.
  if (!journal_.append(line)) std::fprintf(stderr, "q8nv-sim: cannot write the journal: %s\n", journal_.problem().c_str());
}

void Simulator::log(const std::string& text) const {
  if (!options_.quiet) std::fprintf(stderr, "q8nv-sim: %s\n", text.c_str());
}

long long Simulator::pollTimeoutUs() const {
  std::optional<Clock::time_point> next;
  auto consider = [&next](Clock::time_point t) {
    if (!next || t < *next) next = t;
  };
  if (console_ && options_.consoleIntervalMs > 0) consider(nextTick_);
  for (const auto& c : connections_) {
    if (c.fd < 0) continue;
    if (c.awaitingOpen) consider(c.openDeadline);
    if (c.holding && !stalled_) consider(c.ackDue);
  }
  if (!next) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(*next - Clock::now()).count();
  return std::max<long long>(0, left);
}

int Simulator::run() {
  while (!quit_) {
    std::vector<pollfd> fds;
    std::vector<int> owners;  // index into connections_, or -1 - endpoint for listeners
    fds.push_back({signalFd_, POLLIN, 0});
    owners.push_back(-100);
    for (const auto& [endpoint, fd] : listeners_) {
      fds.push_back({fd, POLLIN, 0});
      owners.push_back(-1 - int(endpoint));
    }
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      const auto& c = connections_[i];
      const bool stalledPipe = stalled_ && c.endpoint == Endpoint::Pipe00;
      // A stalled pipe whose host has closed would report its hang-up on every turn.
      const int fd = stalledPipe && c.hostGone ? -1 : c.fd;
      // A pipe whose last message is not yet answered is not read: its host waits for the answer.
      const bool quiet = c.unplugged || stalledPipe || c.awaitingOpen || c.holding;
      fds.push_back({fd, short(quiet ? 0 : POLLIN), 0});
      owners.push_back(int(i));
    }
    // Timers to the microsecond: a rate-limited device answers every few tens of microseconds.
    const long long waitUs = pollTimeoutUs();
    const timespec wait{static_cast<time_t>(waitUs / 1000000), static_cast<long>(waitUs % 1000000) * 1000};
    if (ppoll(fds.data(), fds.size(), waitUs < 0 ? nullptr : &wait, nullptr) < 0 && errno != EINTR) {
      std::perror("q8nv-sim: poll");
      return 1;
    }
    if (fds[0].revents != 0) {
      log("signal received, ending");
      break;
    }
    for (std::size_t i = 1; i < fds.size() && !quit_; ++i) {
      if (fds[i].revents == 0) continue;
      if (owners[i] < 0) {
        acceptOn(Endpoint(-1 - owners[i]));
        continue;
      }
      Connection& c = connections_[std::size_t(owners[i])];
      if (c.fd < 0) continue;
      const bool hungUp = (fds[i].revents & (POLLHUP | POLLERR)) != 0;
      if (c.unplugged) {
        if (hungUp) endConnection(c, true);  // the host closed it
        continue;
      }
      if (c.awaitingOpen) {
        if (hungUp) endConnection(c, false);  // the host gave up waiting
        continue;
      }
      if (c.endpoint == Endpoint::Pipe00 && hungUp && !c.hostGone) {
        c.hostGone = true;
        c.holding = false;  // the host stopped waiting for it: not taken
        c.held.clear();
      }
      if (c.endpoint == Endpoint::Pipe00 && (stalled_ || c.holding)) continue;
      if (c.endpoint == Endpoint::Pipe00) readPipe00(c);
      else if (c.endpoint == Endpoint::Control) readControl(c);
      else drain(c);
    }
    takeHeldMessages();
    answerWaitingOpens();
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [](const Connection& c) { return c.fd < 0; }),
                       connections_.end());
    consoleTick();
  }
  interruptTransfers();
  return 0;
}

// The simulator ends (a signal, "quit") between two messages: every message it answered is in
// the flash model, and each transfer still open is journalled as interrupted.
void Simulator::interruptTransfers() {
  for (auto& c : connections_) {
    if (c.fd < 0 || !c.transfer) continue;
    journal(c.transfer->journalLine(++transfers_, Transfer::End::Interrupted));
    log("transfer " + std::to_string(transfers_) + " interrupted");
    c.transfer.reset();
  }
}

bool Simulator::openAllowed(Endpoint endpoint) {
  if (endpoint == Endpoint::Control) return true;
  if (!present_) return false;
  const auto found = refused_.find(endpointName(int(endpoint)));
  if (found == refused_.end()) return true;
  if (found->second > 0 && --found->second == 0) refused_.erase(found);
  return false;
}

void Simulator::acceptOn(Endpoint endpoint) {
  for (;;) {
    const int fd = acceptFrom(listeners_[endpoint], endpoint == Endpoint::Pipe00);
    if (fd < 0) return;
    if (!openAllowed(endpoint)) {
      log(std::string("refused an open of ") + endpointName(int(endpoint)));
      close(fd);
      continue;
    }
    Connection c;
    c.fd = fd;
    c.endpoint = endpoint;
    if (endpoint == Endpoint::Pipe00 && transferInProgress()) {
      // One transfer at a time: this open is answered when the one in progress ends.
      c.awaitingOpen = true;
      c.openDeadline = Clock::now() + std::chrono::milliseconds(options_.busyWaitMs);
      log("PIPE00 busy: an open waits");
      connections_.push_back(std::move(c));
      continue;
    }
    if (endpoint != Endpoint::Control && !sendMessage(fd, &kOpenAccepted, 1)) {
      close(fd);
      continue;
    }
    if (endpoint == Endpoint::Pipe00) c.transfer = std::make_unique<Transfer>(flash_);
    if (endpoint == Endpoint::Pipe01 && console_) sendTo(fd, "Q8-NV console\r\n");
    if (endpoint != Endpoint::Control) log(std::string("opened ") + endpointName(int(endpoint)));
    connections_.push_back(std::move(c));
  }
}

bool Simulator::transferInProgress() const {
  return std::any_of(connections_.begin(), connections_.end(), [](const Connection& c) {
    return c.fd >= 0 && c.endpoint == Endpoint::Pipe00 && !c.unplugged && !c.awaitingOpen && !c.hostGone;
  });
}

void Simulator::answerWaitingOpens() {
  const auto now = Clock::now();
  for (auto& c : connections_) {
    if (c.fd < 0 || !c.awaitingOpen) continue;
    if (present_ && !transferInProgress()) {
      c.awaitingOpen = false;
      if (!sendMessage(c.fd, &kOpenAccepted, 1)) {
        close(c.fd);
        c.fd = -1;
        continue;
      }
      c.transfer = std::make_unique<Transfer>(flash_);
      log("opened PIPE00 after waiting");
    } else if (!present_ || now >= c.openDeadline) {
      if (present_) {
        log("refused an open of PIPE00: another transfer is in progress");
        sendMessage(c.fd, &kOpenBusy, 1);  // the host learns why
      }
      close(c.fd);
      c.fd = -1;
    }
  }
}

// A device's controller is ready for the next packet as soon as it has answered one: after an
// answer the simulator keeps watching the pipe for a moment (kKeepWatching) before it goes back
// to poll, so a host that writes again at once meets a device that is awake, as a real one is,
// instead of the wake-up of a sleeping process. Other processes with work go first meanwhile
// (several simulators share a few cores in the tests and benchmarks). At most kReadsPerTurn
// messages are taken before the other connections (control commands, other pipes) get a turn.
void Simulator::readPipe00(Connection& c) {
  std::optional<Clock::time_point> answeredAt;
  for (int turn = 0; turn < kReadsPerTurn && c.fd >= 0 && !c.unplugged && !stalled_ && !c.holding;) {
    const Received r = receiveMessage(c.fd, buffer_.data(), buffer_.size());
    if (r.kind == Received::WouldBlock) {
      if (!answeredAt || Clock::now() - *answeredAt >= kKeepWatching) return;
      sched_yield();  // awake, but any other process that has work goes first
      continue;
    }
    ++turn;
    if (r.kind == Received::End) {
      endConnection(c, false);
      return;
    }
    if (c.hostGone) {
      log("dropped a write the host got no answer for");
      continue;
    }
    takeMessage(c, r.size);  // the host writes again only once it has the answer
    answeredAt = Clock::now();
  }
}

// One message of the host on PIPE00: taken into the transfer and answered with a status (the
// protocol is in download/pipe_status.h), unless a fault says otherwise.
void Simulator::takeMessage(Connection& c, std::size_t size) {
  if (failWrite_ > 0 && --failWrite_ == 0) {
    log("refused a write (fail-write)");
    answer(c, kStatusRetryIo);
    return;
  }
  const auto count = [size](long long& left) {
    return left >= 0 && (left -= std::min<long long>(left, static_cast<long long>(size))) == 0;
  };
  const bool unplugNow = count(unplugAfter_);
  const bool stallNow = count(stallAfter_);

  // A slow device takes each message `slow` later; a rate-limited one takes bytes no faster than
  // its rate over time (its own buffer lets a short burst through).
  const auto now = Clock::now();
  Clock::time_point due = now + std::chrono::milliseconds(slowMs_);
  if (rateBytesPerSecond_ > 0) {
    c.rateClock = std::max(c.rateClock, now - kRateBurst) +
                  std::chrono::microseconds(static_cast<long long>(size) * 1000000 / rateBytesPerSecond_);
    due = std::max(due, c.rateClock);
  }
  if (due > now && !unplugNow && !stallNow) {
    // It takes the bytes, and answers, when it would have had them.
    c.ackDue = due;
    c.held.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(size));
    c.holding = true;
    return;
  }
  accept(c, buffer_.data(), size);  // the message that reaches a fault's count is taken whole
  if (unplugNow) {
    log("unplugged after the set byte count");
    unplug();
  } else if (stallNow) {
    log("stalled after the set byte count");
    stallAfter_ = -1;
    stalled_ = true;
  }
}

void Simulator::accept(Connection& c, const std::uint8_t* data, std::size_t size) {
  const bool wasEmpty = c.transfer->kind() == Transfer::Kind::Empty;
  const bool failedBefore = c.transfer->failed();
  if (!c.transfer->onMessage(data, size)) {
    // What the flash cannot keep is not acknowledged: the transfer has failed, and the pipe
    // answers every later message so too.
    if (!failedBefore) log("the flash model cannot keep a write: " + c.transfer->storeFailure());
    answer(c, download::statusText(download::WriteVerdict::Dead, std::string(download::kReasonIo) +
                                                                     " (the flash cannot keep it: " +
                                                                     c.transfer->storeFailure() + ")"));
    return;
  }
  if (wasEmpty && c.transfer->kind() == Transfer::Kind::Console) consoleOn();
  answer(c, kStatusOk);
}

void Simulator::answer(Connection& c, const std::string& status) {
  sendMessage(c.fd, status.data(), status.size());  // a host that has gone loses it
}

void Simulator::takeHeldMessages() {
  if (stalled_) return;
  const auto now = Clock::now();
  for (auto& c : connections_) {
    if (c.fd < 0 || !c.holding || now < c.ackDue || !c.transfer) continue;
    c.holding = false;
    accept(c, c.held.data(), c.held.size());
  }
}

void Simulator::drain(Connection& c) {
  for (int turn = 0; turn < kReadsPerTurn; ++turn) {
    const ssize_t n = recv(c.fd, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
    if (n > 0) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    endConnection(c, false);  // end of the connection (a 0-byte message on dev/PIPE01 ends it too)
    return;
  }
}

void Simulator::endConnection(Connection& c, bool unplugged) {
  if (c.transfer) {
    journal(c.transfer->journalLine(++transfers_, unplugged ? Transfer::End::Unplugged : Transfer::End::Closed));
    log("transfer " + std::to_string(transfers_) + (unplugged ? " cut by unplug" : " closed"));
  } else if (c.endpoint != Endpoint::Control && !c.unplugged) {
    log(std::string("closed ") + endpointName(int(c.endpoint)));
  }
  close(c.fd);
  c.fd = -1;
  c.transfer.reset();
}

void Simulator::unplug() {
  present_ = false;
  console_ = false;
  unplugAfter_ = -1;
  stallAfter_ = -1;
  for (auto& c : connections_) {
    if (c.fd < 0 || c.endpoint == Endpoint::Control || c.unplugged) continue;
    if (c.awaitingOpen) {
      endConnection(c, false);  // refused: the device is gone
      continue;
    }
    cut(c);
  }
}

// Like a vanished USB device: what the host still writes fails (EPIPE), what it reads never
// comes (its reads fail at their time-out), and nothing more arrives. The connection is held
// until the host closes it, so the host never reads an end of stream.
void Simulator::cut(Connection& c) {
  if (c.transfer) {
    journal(c.transfer->journalLine(++transfers_, Transfer::End::Unplugged));
    log("transfer " + std::to_string(transfers_) + " cut by unplug");
    c.transfer.reset();
    // A host waiting for the answer to its last write learns that the device has gone; a
    // message a slow device held is not taken.
    c.holding = false;
    c.held.clear();
    answer(c, kStatusFailGone);
  }
  shutdown(c.fd, SHUT_RD);
  c.unplugged = true;
}

void Simulator::consoleOn() {
  if (console_) return;
  console_ = true;
  log("console request: console on");
  nextTick_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.consoleIntervalMs);
  sendConsole("Q8-NV console\r\n");
}

void Simulator::sendTo(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size(); at += kConsoleChunk) {
    const std::size_t n = std::min(kConsoleChunk, text.size() - at);
    if (!sendMessage(fd, text.data() + at, n)) return;  // a reader that does not read loses text
  }
}

void Simulator::sendConsole(const std::string& text) {
  if (!console_ || stalled_) return;
  for (const auto& c : connections_) {
    if (c.fd >= 0 && c.endpoint == Endpoint::Pipe01 && !c.unplugged) sendTo(c.fd, text);
  }
}

void Simulator::consoleTick() {
  if (!console_ || options_.consoleIntervalMs <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextTick_) return;
  nextTick_ = now + std::chrono::milliseconds(options_.consoleIntervalMs);
  const auto up = std::chrono::duration_cast<std::chrono::seconds>(now - started_).count();
  sendConsole("Q8-NV up " + std::to_string(up) + " s\r\n");
}

}  // namespace vantor::sim
