// SimProcess itself: the environment it sets and gives back, its time-outs, its journal reader.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;

// RZ8USB_BACKEND is "usb" and Q8NV_SIM_DIR is unset before the test, so it can check that both
// return to exactly these values once the simulator is gone.
TEST(SimProcessSupport, SetsAndRestoresTheEnvironment) {
  setenv("RZ8USB_BACKEND", "usb", 1);
  unsetenv("Q8NV_SIM_DIR");
  std::string dir;
  {
    SimProcess sim;
    dir = sim.dir();
    EXPECT_STREQ(getenv("RZ8USB_BACKEND"), "sim");
    EXPECT_EQ(getenv("Q8NV_SIM_DIR"), dir);
    EXPECT_TRUE(std::filesystem::exists(dir + "/ready"));
    // Flash that was never written reads back as zeros.
    EXPECT_EQ(sim.readFlash(3, 7, 16), std::vector<std::uint8_t>(16, 0));  // never written
    // waitForTransfers throws when the journal lacks the count by the time-out, and command throws
    // on a command the simulator does not know.
    EXPECT_THROW(sim.waitForTransfers(1, 50ms), std::runtime_error);
    EXPECT_THROW(sim.command("jump"), std::runtime_error);
  }
  EXPECT_STREQ(getenv("RZ8USB_BACKEND"), "usb");
  EXPECT_EQ(getenv("Q8NV_SIM_DIR"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir));
  unsetenv("RZ8USB_BACKEND");
}

TEST(SimProcessSupport, ParsesJournalLines) {
  const auto t = parseJournalLine(
      "transfer=3 kind=download preamble=2401 writes=20,2048x2,0 payload=4096 sha256=ab store=nand.bin@512 end=closed");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->number, 3);
  // The preamble is hex, two digits per byte, and "2048x2" in writes expands to two entries of
  // 2048.
  EXPECT_EQ(t->preamble, (std::vector<std::uint8_t>{0x24, 0x01}));
  EXPECT_EQ(t->writes, (std::vector<std::size_t>{20, 2048, 2048, 0}));
  EXPECT_EQ(t->payloadLength, 4096u);
  EXPECT_EQ(t->store, "nand.bin@512");
  // Each of these lines is rejected, whether it is empty, lacks fields, or holds a value that does
  // not parse.
  for (const char* bad : {"", "transfer=1", "transfer=x kind=download preamble=- writes=- payload=0 sha256=a store=- end=closed",
                          "transfer=1 kind=download preamble=2 writes=- payload=0 sha256=a store=- end=closed"}) {
    EXPECT_FALSE(parseJournalLine(bad)) << bad;
  }
}

}  // namespace
}  // namespace vantor::test
