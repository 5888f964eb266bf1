// One transfer on PIPE00, from the open to the close: the first message is the preamble, every
// later one payload. A download's payload goes into the flash model message by message, before
// the message is answered: a message the flash model cannot keep is not taken, and the transfer
// fails there (the device never acknowledges what it does not hold).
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

  // Takes one message of the host, a message of 0 bytes included, into the flash model; false
  // (the message not taken, storeFailure() saying why) when the flash model cannot keep it. A
  // transfer that failed so takes no later message.
  bool onMessage(const std::uint8_t* data, std::size_t size);
  bool failed() const { return storeFailed_; }
  const std::string& storeFailure() const { return storeFailure_; }

  Kind kind() const;
  // How a transfer ended, in its journal line.
  enum class End { Closed, Unplugged, Interrupted };
  // The journal line (without line end); the transfer must not take messages afterwards.
  std::string journalLine(int number, End end) const;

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
  std::string storeFailure_;
};

const char* kindName(Transfer::Kind kind);

}  // namespace vantor::sim
