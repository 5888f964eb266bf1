// The tests' way into librz8usb.so: loaded by name like the program does, released after each
// call, so the tests also show that descriptors outlive the release.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "download/usb_transport.h"
#include "platform/dynamic_library.h"

namespace vantor::test {

inline int libOpenDev() {
  auto lib = platform::DynamicLibrary::open("librz8usb.so");
  if (!lib) return -1;
  auto fn = lib->function<int (*)()>("open_dev");
  return fn != nullptr ? fn() : -1;
}

inline int libOpenFile(const char* pipe) {
  char name[32] = {};
  std::strncpy(name, pipe, sizeof name - 1);
  auto lib = platform::DynamicLibrary::open("librz8usb.so");
  if (!lib) return -1;
  auto fn = lib->function<int (*)(char*)>("open_file");
  return fn != nullptr ? fn(name) : -1;
}

// "PIPE00" as the host uses it: each write waits for the device's answer (nullptr when the
// open fails).
inline std::unique_ptr<download::FdPipe> libOpenOutput() {
  const int fd = libOpenFile("PIPE00");
  if (fd < 0) return nullptr;
  return std::make_unique<download::FdPipe>(fd, download::FdPipe::Kind::Output);
}

}  // namespace vantor::test
