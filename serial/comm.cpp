/*
 * Runs one serial link. OpenPort resolves the port name through the COM map, opens the device and
 * starts a reader thread tagged with a new generation. That thread polls the port and an eventfd
 * and hands each read to the owner window as one NUL-terminated line. ClosePort wakes the thread
 * and takes the port mutex, so the descriptor is closed only after the thread has left poll and
 * read. The destructor joins every thread OpenPort started.
 */
#include "serial/comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/window_messages.h"
#include "serial/serial_port.h"

namespace vantor::serial {
namespace {

}  // namespace

CComm::CComm(ComPortMap map) : map_(std::move(map)) {}

CComm::~CComm() {
  // Closing first wakes the current thread, so the joins below can finish.
  if (m_bConnected.load()) ClosePort();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  if (m_readEvent >= 0) ::close(m_readEvent);
}

void CComm::SetParams(std::uint8_t port, std::uint32_t speed, std::uint8_t byteSize,
                      std::uint8_t stopBits, std::uint8_t parity) {
  m_nPort = port;
  m_nSpeed = speed;
  m_nByteSize = byteSize;
  m_nStopBits = stopBits;
  m_nParity = parity;
}

// Writes are synchronous, so only the reader has an event to wait on.
bool CComm::CreateEvents() {
  if (m_readEvent >= 0) return true;  // kept from an earlier connect
  // Non-blocking, so OpenPort's drain loop stops as soon as the counter is empty.
  m_readEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_readEvent < 0) {
    lastError_ = common::FileError::ofErrno("eventfd", errno, "the link's events");
    return false;
  }
  return true;
}

std::string CComm::PortFileName() const {
  char name[32];
  // Port 5 gives "\\.\COM5" and port 4 gives "COM4"; resolve accepts both forms.
  std::snprintf(name, sizeof name, m_nPort > 4 ? "\\\\.\\COM%d" : "COM%d", m_nPort);
  return name;
}

bool CComm::OpenPort() {
  lastError_ = common::FileError{};
  const auto path = map_.resolve(PortFileName());
  if (!path) {
    lastError_ = common::FileError::because(PortFileName(), "names no serial port of this machine");
    return false;
  }
  const int fd = openSerialPort(*path, SerialFrame{m_nSpeed, m_nByteSize, m_nStopBits, m_nParity}, lastError_);
  if (fd < 0) {
    m_bConnected = false;
    return false;
  }
  m_hComm = fd;
  // A fresh wake-up event for the new thread.
  std::uint64_t drain;
  // ClosePort leaves the eventfd signalled and the thread never reads it. Without this drain, the
  // new thread's poll would return at once on every pass.
  while (::read(m_readEvent, &drain, sizeof drain) > 0) {
  }
  m_bConnected = true;
  m_nLineLength = 0;
  // Bumping the generation retires any thread of an earlier opening, even though m_bConnected is
  // true again.
  const unsigned generation = ++generation_;
  threads_.emplace_back([this, generation] { CommThread(this, generation); });
  return true;
}

bool CComm::ConfigurePort() {
  return configureSerialPort(m_hComm, SerialFrame{m_nSpeed, m_nByteSize, m_nStopBits, m_nParity});
}

std::uint32_t CComm::ReadData(std::uint8_t* buffer, std::uint32_t max) {
  int waiting = 0;
  // Only bytes already queued are read, up to max: with 200 waiting and max 80, 80 are read and
  // the rest wait for the next poll.
  if (::ioctl(m_hComm, FIONREAD, &waiting) != 0 || waiting <= 0) return 0;
  const std::uint32_t n = std::min<std::uint32_t>(max, static_cast<std::uint32_t>(waiting));
  const ssize_t got = ::read(m_hComm, buffer, n);
  m_nReadCount = got > 0 ? static_cast<std::uint32_t>(got) : 0;
  return m_nReadCount;
}

void CComm::DeliverText(const std::uint8_t* buffer) {
  int len = 0;
  // The bound keeps room for a CR LF pair and the NUL. For example, "ok\n" becomes "ok\r\n" plus
  // NUL, a length of 5.
  for (std::uint32_t i = 0; i < m_nReadCount && len < kLineBufferSize - 2; ++i) {
    if (buffer[i] == 0x0A) m_szLine[len++] = 0x0D;
    m_szLine[len++] = static_cast<char>(buffer[i]);
  }
  m_szLine[len++] = '\0';
  m_nLineLength = len;
  platform::SendMessage(m_hOwner.load(), platform::WM_COMM_TEXT, 0, 0);
  // The length is cleared once SendMessage returns, after the owner has read the line.
  m_nLineLength = 0;
}

bool CComm::ClosePort() {
  m_bConnected = false;
  const std::uint64_t one = 1;
  if (m_readEvent >= 0) (void)!::write(m_readEvent, &one, sizeof one);  // release the wait
  std::lock_guard lock(portMutex_);  // the thread has left the port
  if (m_hComm >= 0) {
    int dtr = TIOCM_DTR;
    ::ioctl(m_hComm, TIOCMBIC, &dtr);
    ::tcflush(m_hComm, TCIOFLUSH);
    ::close(m_hComm);
    m_hComm = -1;
  }
  return true;
}

int CommThread(CComm* comm, unsigned generation) {
  if (comm == nullptr) return -1;
  auto serving = [&] { return comm->m_bConnected.load() && comm->generation_.load() == generation; };
  while (serving()) {
    std::uint8_t buffer[kReadChunk];
    std::uint32_t n = 0;
    // A hangup is only noted under the lock. Its 50 ms pause comes after the lock is released, so
    // ClosePort is not held up by it.
    bool hangup = false;
    {
      std::lock_guard lock(comm->portMutex_);
      if (!serving()) break;
      pollfd fds[2] = {{comm->m_hComm, POLLIN, 0}, {comm->m_readEvent, POLLIN, 0}};
      // An interrupted poll loops back to the serving check rather than reading.
      if (::poll(fds, 2, -1) < 0) continue;
      if (!serving()) break;
      if (fds[0].revents & POLLIN) {
        std::memset(buffer, 0, sizeof buffer);
        n = comm->ReadData(buffer, kReadChunk);
      } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        hangup = true;  // the other end is away; look again shortly
      }
    }
    // Delivery runs after the port mutex is released, so ClosePort can go ahead while the owner
    // handles the line.
    if (n > 0) {
      // One delivery at a time: a thread of an earlier opening may still be waiting for its
      // owner; once closed, what it read is dropped rather than mixed into the new link.
      std::lock_guard lock(comm->deliverMutex_);
      if (serving()) comm->DeliverText(buffer);
    } else if (hangup) ::usleep(50 * 1000);
  }
  return 1;
}

}  // namespace vantor::serial
