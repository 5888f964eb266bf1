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

namespace vantor::serial {
namespace {

speed_t termiosSpeed(std::uint32_t speed) {
  switch (speed) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
  }
}

}  // namespace

CComm::CComm(ComPortMap map) : map_(std::move(map)) {}

CComm::~CComm() {
  if (m_bConnected.load()) ClosePort();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  if (m_readEvent >= 0) ::close(m_readEvent);
  if (m_writeEvent >= 0) ::close(m_writeEvent);
}

void CComm::SetParams(std::uint8_t port, std::uint32_t speed, std::uint8_t byteSize,
                      std::uint8_t stopBits, std::uint8_t parity) {
  m_nPort = port;
  m_nSpeed = speed;
  m_nByteSize = byteSize;
  m_nStopBits = stopBits;
  m_nParity = parity;
}

bool CComm::CreateEvents() {
  if (m_readEvent >= 0 && m_writeEvent >= 0) return true;  // kept from an earlier connect
  m_readEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_readEvent < 0) return false;
  m_writeEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_writeEvent < 0) {
    ::close(m_readEvent);
    m_readEvent = -1;
    return false;
  }
  return true;
}

std::string CComm::PortFileName() const {
  char name[32];
  std::snprintf(name, sizeof name, m_nPort > 4 ? "\\\\.\\COM%d" : "COM%d", m_nPort);
  return name;
}

bool CComm::OpenPort() {
  const auto path = map_.resolve(PortFileName());
  if (!path) return false;
  const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {  // no sharing
    ::close(fd);
    return false;
  }
  m_hComm = fd;
  ::tcflush(fd, TCIOFLUSH);
  if (!ConfigurePort()) {
    m_bConnected = false;
    ::close(fd);
    m_hComm = -1;
    return false;
  }
  // A fresh wake-up event for the new thread.
  std::uint64_t drain;
  while (::read(m_readEvent, &drain, sizeof drain) > 0) {
  }
  m_bConnected = true;
  m_nLineLength = 0;
  const unsigned generation = ++generation_;
  threads_.emplace_back([this, generation] { CommThread(this, generation); });
  return true;
}

bool CComm::ConfigurePort() {
  termios tio{};
  if (::tcgetattr(m_hComm, &tio) != 0) return false;
  const speed_t speed = termiosSpeed(m_nSpeed);
  if (speed == B0) return false;
  ::cfmakeraw(&tio);  // binary: no character is added, dropped or changed
  tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  switch (m_nByteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
  }
  if (m_nStopBits != 0) tio.c_cflag |= CSTOPB;
  if (m_nParity == 1) tio.c_cflag |= PARENB | PARODD;
  else if (m_nParity == 2) tio.c_cflag |= PARENB;
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);  // no software flow control
  tio.c_cc[VSTART] = 0x11;
  tio.c_cc[VSTOP] = 0x13;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(m_hComm, TCSANOW, &tio) != 0) return false;
  int lines = TIOCM_DTR | TIOCM_RTS;  // DTR and RTS raised (ignored by ports without them)
  ::ioctl(m_hComm, TIOCMBIS, &lines);
  return true;
}

std::uint32_t CComm::ReadData(std::uint8_t* buffer, std::uint32_t max) {
  int waiting = 0;
  if (::ioctl(m_hComm, FIONREAD, &waiting) != 0 || waiting <= 0) return 0;
  const std::uint32_t n = std::min<std::uint32_t>(max, static_cast<std::uint32_t>(waiting));
  const ssize_t got = ::read(m_hComm, buffer, n);
  m_nReadCount = got > 0 ? static_cast<std::uint32_t>(got) : 0;
  return m_nReadCount;
}

void CComm::DeliverText(const std::uint8_t* buffer) {
  int len = 0;
  for (std::uint32_t i = 0; i < m_nReadCount && len < kLineBufferSize - 2; ++i) {
    if (buffer[i] == 0x0A) m_szLine[len++] = 0x0D;
    m_szLine[len++] = static_cast<char>(buffer[i]);
  }
  m_szLine[len++] = '\0';
  m_nLineLength = len;
  platform::SendMessage(m_hOwner.load(), platform::WM_COMM_TEXT, 0, 0);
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
    bool hangup = false;
    {
      std::lock_guard lock(comm->portMutex_);
      if (!serving()) break;
      pollfd fds[2] = {{comm->m_hComm, POLLIN, 0}, {comm->m_readEvent, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (!serving()) break;
      if (fds[0].revents & POLLIN) {
        std::memset(buffer, 0, sizeof buffer);
        n = comm->ReadData(buffer, kReadChunk);
      } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        hangup = true;  // the other end is away; look again shortly
      }
    }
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
