#include "download/usb_transport.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "download/pipe_status.h"
#include "download/usb_library.h"

namespace vantor::download {
namespace {

constexpr int kDefaultSendTimeoutMs = 2000;

// The send time-out the library set on the descriptor: the device's time to take one write.
int sendTimeoutMs(int fd) {
  timeval tv{};
  socklen_t length = sizeof tv;
  if (getsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, &length) != 0) return kDefaultSendTimeoutMs;
  const long long ms = static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
  return ms > 0 && ms < 3600000 ? static_cast<int>(ms) : kDefaultSendTimeoutMs;
}

std::string writeErrorReason(int error) {
  switch (error) {
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN: return std::string(kReasonUnplugged);
    case EAGAIN: return std::string(kReasonTimedOut);
    default: return std::string(kReasonIo) + " (" + std::strerror(error) + ")";
  }
}

}  // namespace

FdPipe::FdPipe(int fd, Kind kind) : fd_(fd), kind_(kind) {
  if (fd_ < 0 || kind_ != Kind::Output) return;
  // Nothing but answers is read from an output pipe: its reads wait as long as an answer may take.
  const int waitMs = sendTimeoutMs(fd_) + kStatusMarginMs;
  const timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

FdPipe::~FdPipe() { close(); }

bool FdPipe::fail(std::string reason, bool dead) {
  failure_ = std::move(reason);
  dead_ = dead_ || dead;
  return false;
}

bool FdPipe::write(const std::uint8_t* data, std::size_t size) { return write(data, size, [] {}); }

bool FdPipe::write(const std::uint8_t* data, std::size_t size, const std::function<void()>& meanwhile) {
  const bool sent = send(data, size);
  meanwhile();  // the device is taking the bytes (or they never went)
  return sent && (kind_ != Kind::Output || awaitAnswer());
}

bool FdPipe::send(const std::uint8_t* data, std::size_t size) {
  if (dead_) return false;  // failure_ keeps the reason the pipe died of
  if (fd_ < 0) return fail("the pipe is closed", true);
  ssize_t n;
  do {
    n = ::write(fd_, data, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail(writeErrorReason(errno), kind_ == Kind::Output);
  // The library keeps each write one message: a short count would mean lost bytes.
  if (static_cast<std::size_t>(n) != size) return fail("the write was cut short", true);
  return true;
}

bool FdPipe::awaitAnswer() {
  // The answer: the descriptor's receive time-out was set to the answer's wait (see the
  // constructor), so one blocking read serves.
  char answer[kStatusMaxSize];
  ssize_t got;
  do {
    got = ::recv(fd_, answer, sizeof answer, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    // Closed at once, so the device side drops the write instead of taking it late, after the
    // caller has been told it failed.
    close();
    return fail(std::string(kReasonTimedOut) + " (no answer from the device)", true);
  }
  if (got <= 0) return fail(std::string(kReasonUnplugged), true);
  const PipeStatus status = parseStatus(std::string_view(answer, static_cast<std::size_t>(got)));
  switch (status.verdict) {
    case WriteVerdict::Taken: return true;
    case WriteVerdict::Retry: return fail(status.reason, false);
    case WriteVerdict::Dead: break;
  }
  return fail(status.reason, true);
}

long FdPipe::read(std::uint8_t* buffer, std::size_t size) {
  if (fd_ < 0) return -1;
  ssize_t n;
  do {
    n = ::read(fd_, buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

void FdPipe::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FdPipe::Kind pipeKindOf(const char* name) {
  return std::strcmp(name, kOutputPipeName) == 0 ? FdPipe::Kind::Output : FdPipe::Kind::Input;
}

std::unique_ptr<UsbPipe> LibraryUsbTransport::openDev() {
  const int fd = usbOpenDev();
  if (fd < 0) return nullptr;
  return std::make_unique<FdPipe>(fd, FdPipe::Kind::Device);
}

std::unique_ptr<UsbPipe> LibraryUsbTransport::openFile(char* name) {
  openFailure_.clear();
  const int fd = usbOpenFile(name, &openFailure_);
  if (fd < 0) return nullptr;
  return std::make_unique<FdPipe>(fd, pipeKindOf(name));
}

bool probeDevice(UsbTransport& transport) { return transport.openDev() != nullptr; }

}  // namespace vantor::download
