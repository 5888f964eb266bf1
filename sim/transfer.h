// One transfer on PIPE00, from the open to the close: the first message is the preamble, every
// later one payload. A download's payload goes into the flash model in large pieces as it
// arrives, all of it by the time the transfer gives its journal line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/flash_model.h"
#include "common/sha256.h"

namespace vantor::sim {

class Transfer {
 public:
  explicit Transfer(FlashModel& flash) : flash_(flash) {}

  enum class Kind { Empty, Download, Console, Other };

  // Takes one message of the host, a message of 0 bytes included.
  void onMessage(const std::uint8_t* data, std::size_t size);

  Kind kind() const;
  // The journal line (without line end), after the payload is all in the flash model; the
  // transfer must not take messages afterwards.
  std::string journalLine(int number, bool unplugged);

  static constexpr std::size_t kPreambleSize = 20;
  static constexpr std::uint8_t kConsoleRequest = 0x40;

 private:
  FlashModel& flash_;
  std::vector<std::uint8_t> preamble_;
  bool havePreamble_ = false;
  std::vector<std::pair<std::size_t, std::size_t>> writes_;  // (size, run length)
  std::uint64_t payloadLength_ = 0;
  common::Sha256 hash_;
  bool storeFailed_ = false;
  std::vector<std::uint8_t> pending_;  // payload not yet written to the flash model
  void flush();
};

const char* kindName(Transfer::Kind kind);

}  // namespace vantor::sim
