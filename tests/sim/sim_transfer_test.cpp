// Downloads through librz8usb.so into q8nv-sim: the flash model and the journal hold what was
// written, write by write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "tests/sim/usb_lib.h"
#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

// The layout is '$', then 1, the kind, the address in bytes 3..6 and the size in bytes 7..10, both
// least significant byte first: address 0x1000 gives 00 10 00 00.
std::vector<std::uint8_t> preamble(std::uint8_t kind, std::uint32_t address, std::int32_t size) {
  std::vector<std::uint8_t> p(20, 0);
  p[0] = '$';
  p[1] = 1;
  p[2] = kind;
  for (int i = 0; i < 4; ++i) {
    p[3 + i] = std::uint8_t(address >> (8 * i));
    p[7 + i] = std::uint8_t(std::uint32_t(size) >> (8 * i));
  }
  p[15] = 0xa5;  // bytes 15..19 travel too
  return p;
}

// The seed differs per case, so each download's bytes differ from those of the one before it.
std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t((i * 131 + seed * 7 + (i >> 8)) & 0xff);
  return v;
}

// Writes the preamble, then the payload in chunks (one 0-byte write for an empty payload), and
// closes the pipe.
void download(std::unique_ptr<download::FdPipe> pipe, const std::vector<std::uint8_t>& pre,
              const std::vector<std::uint8_t>& payload, std::size_t chunk = 2048) {
  ASSERT_TRUE(pipe);
  ASSERT_TRUE(pipe->write(pre.data(), pre.size())) << pipe->lastFailure();
  std::size_t sent = 0;
  // A do-while always writes at least once: for an empty payload, n = min(chunk, 0) = 0 gives the
  // single 0-byte write.
  do {
    const std::size_t n = std::min(chunk, payload.size() - sent);
    ASSERT_TRUE(pipe->write(payload.data() + sent, n)) << pipe->lastFailure();
    sent += n;
  } while (sent < payload.size());
}

// One download's expectations: the write sizes the journal lists and where the payload was stored.
struct Case {
  std::uint8_t kind;
  std::uint32_t address;
  std::size_t payload;
  std::vector<std::size_t> writes;
  std::string store;
};

TEST(SimTransfer, PayloadLandsInFlashAndJournal) {
  // 4097 bytes in 2048-byte chunks give the writes 20, 2048, 2048, 1. NAND address 0x10 is 16
  // pages × 512 = 8192, and kind 9 is stored in a file named after its kind.
  const Case cases[] = {
      {1, 0x10, 4097, {20, 2048, 2048, 1}, "eflash.bin@16"},
      {2, 0x00001000, 150, {20, 150}, "serial.bin@4096"},
      {3, 0x10, 2048, {20, 2048}, "nand.bin@8192"},  // NAND addresses count 512-byte pages
      {3, 0, 0, {20, 0}, "nand.bin@0"},              // no payload: one 0-byte write
      {9, 5, 3, {20, 3}, "kind-9.bin@5"},
  };
  SimProcess sim;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    const auto pre = preamble(c.kind, c.address, std::int32_t(c.payload));
    const auto payload = pattern(c.payload, unsigned(i));
    download(libOpenOutput(), pre, payload);
    // The journal keeps growing across the cases of one simulator, so the wait is for i + 1 lines,
    // and .at(i) picks this case.
    const auto t = sim.waitForTransfers(i + 1).at(i);
    EXPECT_EQ(t.kind, "download");
    EXPECT_EQ(t.preamble, pre);
    EXPECT_EQ(t.writes, c.writes);
    EXPECT_EQ(t.payloadLength, c.payload);
    EXPECT_EQ(t.sha256, sha256Hex(payload.data(), payload.size()));
    EXPECT_EQ(t.store, c.store);
    EXPECT_EQ(t.end, "closed");
    EXPECT_EQ(sim.readFlash(c.kind, c.address, c.payload), payload);
  }
}

TEST(SimTransfer, LaterDownloadOverwritesOnlyItsRange) {
  SimProcess sim;
  const auto first = pattern(3000, 1);
  const auto second = pattern(100, 2);
  for (const auto* payload : {&first, &second}) {
    // Both preambles carry size 0, yet each payload is stored in full. The first is written at 0
    // in three 1000-byte chunks, the second at 1000 in one chunk.
    download(libOpenOutput(), preamble(2, payload == &first ? 0 : 1000, 0), *payload, 1000);
  }
  sim.waitForTransfers(2);
  auto expected = first;
  // Only bytes 1000..1099 of the first payload are replaced, and nothing is written past byte
  // 3000.
  std::copy(second.begin(), second.end(), expected.begin() + 1000);
  EXPECT_EQ(sim.readFlash(2, 0, 3000), expected);
  EXPECT_EQ(sim.readFlash(2, 3000, 4), std::vector<std::uint8_t>(4, 0));
}

TEST(SimTransfer, OddTransfersAreJournalledNotStored) {
  SimProcess sim;
  int fd = libOpenFile("PIPE00");
  ASSERT_GE(fd, 0);
  // An open with no write is journalled with kind "empty" and no writes.
  close(fd);  // opened and closed without a write
  auto pipe = libOpenOutput();
  ASSERT_TRUE(pipe);
  const std::uint8_t junk[5] = {'#', 1, 2, 3, 4};
  // The journal counts the first write (5 bytes, starting with '#') as the preamble, so only the
  // second write's 2 bytes are payload, and "-" shows that nothing was stored.
  ASSERT_TRUE(pipe->write(junk, 5));
  ASSERT_TRUE(pipe->write(junk, 2));
  pipe.reset();
  const auto t = sim.waitForTransfers(2);
  EXPECT_EQ(t[0].kind, "empty");
  EXPECT_TRUE(t[0].writes.empty());
  EXPECT_EQ(t[1].kind, "other");
  EXPECT_EQ(t[1].writes, (std::vector<std::size_t>{5, 2}));
  EXPECT_EQ(t[1].payloadLength, 2u);
  EXPECT_EQ(t[1].store, "-");
}

}  // namespace
}  // namespace vantor::test
