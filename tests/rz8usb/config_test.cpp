// Reading the library's settings from the environment and the device ids' configuration file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "download/rz8usb/config.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace rz8usb {
namespace {

TEST(Rz8usbConfig, UsbIdsAndEndpoints) {
  const auto id = parseUsbId("1d6b:0104");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->vendor, 0x1d6b);
  EXPECT_EQ(id->product, 0x0104);
  for (const char* bad : {"", "1d6b", "1d6b:", ":0104", "10000:1", "xyz:1", "-1:2", "1:2:3"}) {
    EXPECT_FALSE(parseUsbId(bad)) << bad;
  }
  EXPECT_EQ(parseEndpoint("0x81"), std::optional<std::uint8_t>(0x81));
  EXPECT_EQ(parseEndpoint("02"), std::optional<std::uint8_t>(0x02));
  EXPECT_FALSE(parseEndpoint("0x100"));
  EXPECT_FALSE(parseEndpoint("pipe"));
}

TEST(Rz8usbConfig, EnvironmentAndDefaults) {
  for (const char* name : {"RZ8USB_BACKEND", "RZ8USB_DEVICE", "RZ8USB_SEND_TIMEOUT_MS", "RZ8USB_PIPE01"}) unsetenv(name);
  setenv("RZ8USB_CONFIG", "/nonexistent/devices.conf", 1);  // whatever this machine's file says
  Config c = readConfig();
  EXPECT_EQ(c.backend, Backend::Usb);
  EXPECT_EQ(c.device.vendor, kPlaceholderDevice.vendor);
  EXPECT_EQ(c.device.product, kPlaceholderDevice.product);
  EXPECT_EQ(c.sendTimeoutMs, 2000);
  EXPECT_FALSE(c.pipe01);
  setenv("RZ8USB_BACKEND", "sim", 1);
  setenv("RZ8USB_DEVICE", "0483:5740", 1);
  setenv("RZ8USB_SEND_TIMEOUT_MS", "-5", 1);  // nonsense keeps the default
  setenv("RZ8USB_PIPE01", "0x82", 1);
  c = readConfig();
  EXPECT_EQ(c.backend, Backend::Sim);
  EXPECT_EQ(c.device.vendor, 0x0483);
  EXPECT_EQ(c.sendTimeoutMs, 2000);
  EXPECT_EQ(c.pipe01, std::optional<std::uint8_t>(0x82));
  setenv("RZ8USB_BACKEND", "serial", 1);
  EXPECT_EQ(readConfig().backend, Backend::Unknown);
  for (const char* name : {"RZ8USB_BACKEND", "RZ8USB_DEVICE", "RZ8USB_SEND_TIMEOUT_MS", "RZ8USB_PIPE01", "RZ8USB_CONFIG"}) {
    unsetenv(name);
  }
}

// The device ids: the configuration file's last good "device" line, RZ8USB_DEVICE over it, the
// placeholder without either; a value that is not VID:PID is named and the setting before it kept.
TEST(Rz8usbConfig, DeviceIdsFromTheFileWithTheEnvironmentOverIt) {
  vantor::test::TempDir dir;
  const std::string file = dir.file("devices.conf");
  setenv("RZ8USB_CONFIG", file.c_str(), 1);
  unsetenv("RZ8USB_DEVICE");
  using Source = DeviceIdSetting::Source;
  const struct {
    const char* text;        // the file; nullptr: none
    const char* variable;    // RZ8USB_DEVICE; nullptr: unset
    std::uint16_t vendor, product;
    Source source;
    const char* problem;     // a part of it; "": none
  } cases[] = {
      {nullptr, nullptr, 0xffff, 0x0001, Source::Placeholder, ""},
      {"# the Q8-NV\n\ndevice = 1d6b:0104   # ours\nother = 1\n", nullptr, 0x1d6b, 0x0104, Source::File, ""},
      {"device=1d6b:0104\ndevice = 0483:5740\n", nullptr, 0x0483, 0x5740, Source::File, ""},
      {"device = 1d6b:0104\n", "0483:5740", 0x0483, 0x5740, Source::Environment, ""},
      {"device = 1d6b:0104\ndevice = q8nv\n", nullptr, 0x1d6b, 0x0104, Source::File, ", line 2: \"q8nv\" is not VID:PID"},
      {"device = 1d6b:0104\n", "nonsense", 0x1d6b, 0x0104, Source::File, "RZ8USB_DEVICE \"nonsense\" is not VID:PID"},
      {nullptr, "0483:5740", 0x0483, 0x5740, Source::Environment, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text != nullptr ? c.text : "(no file)") + " / " + (c.variable != nullptr ? c.variable : "-"));
    std::filesystem::remove(file);
    if (c.text != nullptr) vantor::test::writeText(file, c.text);
    if (c.variable != nullptr) setenv("RZ8USB_DEVICE", c.variable, 1);
    else unsetenv("RZ8USB_DEVICE");
    const DeviceIdSetting ids = readDeviceIds();
    EXPECT_EQ(ids.ids.vendor, c.vendor);
    EXPECT_EQ(ids.ids.product, c.product);
    EXPECT_EQ(ids.source, c.source);
    EXPECT_EQ(ids.file, file);
    if (*c.problem == '\0') EXPECT_EQ(ids.problem, "");
    else EXPECT_NE(ids.problem.find(c.problem), std::string::npos) << ids.problem;
    EXPECT_EQ(readConfig().device.vendor, c.vendor) << "the library looks for the same device";
  }
  unsetenv("RZ8USB_DEVICE");
  unsetenv("RZ8USB_CONFIG");
}

// A configuration file that is no regular file, or too large, is never waited on or read without
// end: the placeholder ids are used and the problem names the file and the reason. Each read is
// guarded, so a FIFO that blocks fails the test instead of hanging it.
TEST(Rz8usbConfig, AConfigurationFileThatCannotBeReadIsNamedWithItsReasonWithoutWaiting) {
  vantor::test::TempDir dir;
  const std::string fifo = dir.file("fifo.conf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = dir.file("large.conf");
  vantor::test::writeText(large, "device = 1d6b:0104\n" + std::string(70000, '#') + "\n");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {fifo, "it is a named pipe (FIFO), not a regular file"},
      {"/dev/zero", "it is a device, not a regular file"},
      {dir.path().string(), "it is a folder"},
      {large, "it holds 70020 bytes, more than a configuration file's 65536"},
  };
  unsetenv("RZ8USB_DEVICE");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    setenv("RZ8USB_CONFIG", c.path.c_str(), 1);
    auto read = std::async(std::launch::async, [] { return readDeviceIds(); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "reading the configuration file does not end";
      std::abort();
    }
    const DeviceIdSetting ids = read.get();
    EXPECT_EQ(ids.source, DeviceIdSetting::Source::Placeholder);
    EXPECT_EQ(ids.ids.vendor, kPlaceholderDevice.vendor);
    EXPECT_EQ(ids.problem, "the configuration file " + c.path + " cannot be read: " + c.reason);
  }
  // RZ8USB_DEVICE still sets the ids, and an absent file is no problem.
  setenv("RZ8USB_DEVICE", "0483:5740", 1);
  EXPECT_EQ(readDeviceIds().source, DeviceIdSetting::Source::Environment);
  unsetenv("RZ8USB_DEVICE");
  setenv("RZ8USB_CONFIG", dir.file("absent.conf").c_str(), 1);
  EXPECT_EQ(readDeviceIds().problem, "");
  unsetenv("RZ8USB_CONFIG");
}

}  // namespace
}  // namespace rz8usb
