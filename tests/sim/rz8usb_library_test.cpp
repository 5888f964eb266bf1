// librz8usb.so as a shared library: its only exports, its staying resident once released, and
// the backend choice by the environment.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/sim/usb_lib.h"
#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

TEST(Rz8usbLibrary, ExportsOnlyOpenDevAndOpenFile) {
  const std::string command = std::string("nm -D --defined-only ") + VANTOR_LIB_DIR + "/librz8usb.so";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char type;
  char name[512];
  unsigned long long address;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    if (std::sscanf(line, "%llx %c %511s", &address, &type, name) == 3 && (type == 'T' || type == 'D' || type == 'B')) {
      symbols.insert(name);
    }
  }
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(symbols, (std::set<std::string>{"open_dev", "open_file"}));
}

TEST(Rz8usbLibrary, StaysResidentAfterRelease) {
  SimProcess sim;
  const int fd = libOpenDev();  // loads, calls, releases
  ASSERT_GE(fd, 0);
  void* still = dlopen("librz8usb.so", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr);
  if (still != nullptr) dlclose(still);
  close(fd);
}

TEST(Rz8usbLibrary, BackendChoice) {
  SimProcess sim;
  setenv("RZ8USB_BACKEND", "bogus", 1);
  EXPECT_EQ(libOpenDev(), -1);
  setenv("RZ8USB_BACKEND", "sim", 1);
  unsetenv("Q8NV_SIM_DIR");
  EXPECT_EQ(libOpenDev(), -1);
  setenv("Q8NV_SIM_DIR", sim.dir().c_str(), 1);
  const int fd = libOpenDev();
  EXPECT_GE(fd, 0);
  close(fd);
  // The usb backend looks for a device with placeholder ids that is not attached here.
  setenv("RZ8USB_BACKEND", "usb", 1);
  setenv("RZ8USB_DEVICE", "ffff:0001", 1);
  EXPECT_EQ(libOpenDev(), -1);
  EXPECT_EQ(libOpenFile("PIPE00"), -1);
  unsetenv("RZ8USB_DEVICE");
}

}  // namespace
}  // namespace vantor::test
