// Reading the library's settings from the environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "download/rz8usb/config.h"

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
  for (const char* name : {"RZ8USB_BACKEND", "RZ8USB_DEVICE", "RZ8USB_SEND_TIMEOUT_MS", "RZ8USB_PIPE01"}) unsetenv(name);
}

}  // namespace
}  // namespace rz8usb
