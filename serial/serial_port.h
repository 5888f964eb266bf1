// A serial port opened and set up as the serial link does: exclusively, raw (binary: no
// character added, dropped or changed), at the given speed and frame, no flow control, DTR and
// RTS raised. Free of Qt: the panel's link and `vantor console --serial` share it.
#pragma once

#include <cstdint>
#include <string>

#include "common/file_error.h"

namespace vantor::serial {

struct SerialFrame {
  std::uint32_t speed = 115200;
  std::uint8_t byteSize = 8;
  std::uint8_t stopBits = 0;  // 0: one stop bit, else two
  std::uint8_t parity = 0;    // 0 none, 1 odd, 2 even
};

// Applies the frame to an open port; false when the port refuses it (or the speed is not one
// of the standard ones).
bool configureSerialPort(int fd, const SerialFrame& frame);

// Opens `path` non-blocking and exclusively and applies the frame; the descriptor, or -1 with
// `error` saying why.
int openSerialPort(const std::string& path, const SerialFrame& frame, common::FileError& error);

}  // namespace vantor::serial
