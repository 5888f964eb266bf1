/*
 * Opens a tty without blocking, claims it exclusively, discards queued data, and sets raw mode at
 * one of the standard speeds with the requested frame. configureSerialPort can also reapply a
 * frame to a descriptor that is already open.
 */
#include "serial/serial_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    // B0 serves as the refusal for any other speed, such as 14400.
    default: return B0;
  }
}

}  // namespace

bool configureSerialPort(int fd, const SerialFrame& frame) {
  termios tio{};
  // Reading the current attributes first makes a descriptor that is not a terminal fail here.
  if (::tcgetattr(fd, &tio) != 0) return false;
  const speed_t speed = termiosSpeed(frame.speed);
  if (speed == B0) return false;
  ::cfmakeraw(&tio);  // binary: no character is added, dropped or changed
  tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  switch (frame.byteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    // Any other byte size, including 0, gives eight data bits.
    default: tio.c_cflag |= CS8; break;
  }
  if (frame.stopBits != 0) tio.c_cflag |= CSTOPB;
  // Parity values other than 1 and 2 leave parity off.
  if (frame.parity == 1) tio.c_cflag |= PARENB | PARODD;
  else if (frame.parity == 2) tio.c_cflag |= PARENB;
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);  // no software flow control
  tio.c_cc[VSTART] = 0x11;
  tio.c_cc[VSTOP] = 0x13;
  // With VMIN and VTIME at zero, a read returns at once with whatever is queued.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return false;
  int lines = TIOCM_DTR | TIOCM_RTS;  // DTR and RTS raised (ignored by ports without them)
  ::ioctl(fd, TIOCMBIS, &lines);
  return true;
}

int openSerialPort(const std::string& path, const SerialFrame& frame, common::FileError& error) {
  // O_NONBLOCK keeps the open from waiting on the modem lines, and O_NOCTTY keeps the port from
  // becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = common::FileError::ofErrno(path, errno);
    return -1;
  }
  // ENOTTY is let through, so a device without this ioctl is still opened, just not exclusively.
  if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {  // no sharing
    error = common::FileError::ofErrno(path, errno, "cannot be had alone");
    ::close(fd);
    return -1;
  }
  ::tcflush(fd, TCIOFLUSH);
  if (!configureSerialPort(fd, frame)) {
    error = common::FileError::because(path, "the port refuses " + std::to_string(frame.speed) + " bit/s, 8N1");
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace vantor::serial
