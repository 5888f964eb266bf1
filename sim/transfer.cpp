/*
 * Records one transfer: the first message becomes the preamble that decides the kind, and later
 * messages are hashed and counted as payload. For a download, every message, preamble included, is
 * first written into the flash model at the preamble's offset plus the payload taken so far. A
 * refused write latches storeFailed_, after which onMessage takes nothing. journalLine sums the
 * transfer up in one line of key=value fields.
 */
#include "sim/transfer.h"

#include <cstdio>

namespace vantor::sim {
namespace {

// Little-endian: bytes 01 02 00 00 give 0x0201.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Two lowercase digits per byte, high nibble first: byte 0xA5 gives "a5".
std::string hexText(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

const char* endName(Transfer::End end) {
  switch (end) {
    case Transfer::End::Closed: return "closed";
    case Transfer::End::Unplugged: return "unplugged";
    case Transfer::End::Interrupted: break;
  }
  // Also the name for any value outside the listed cases.
  return "interrupted";
}

}  // namespace

const char* kindName(Transfer::Kind kind) {
  switch (kind) {
    case Transfer::Kind::Empty: return "empty";
    case Transfer::Kind::Download: return "download";
    case Transfer::Kind::Console: return "console";
    case Transfer::Kind::Other: return "other";
  }
  return "other";
}

Transfer::Kind Transfer::kind() const {
  if (!havePreamble_) return Kind::Empty;
  // A download needs exactly 20 preamble bytes starting with '$'; a single byte equal to
  // kConsoleRequest is a console request; any other first message is Other.
  if (preamble_.size() == kPreambleSize && preamble_[0] == '$') return Kind::Download;
  if (preamble_.size() == 1 && preamble_[0] == kConsoleRequest) return Kind::Console;
  return Kind::Other;
}

bool Transfer::onMessage(const std::uint8_t* data, std::size_t size) {
  if (storeFailed_) return false;
  // The flash write comes before any counting, so a message the flash model refuses is in neither
  // writes_ nor the hash. After payload messages of 512 and 512 bytes, the next one goes to the
  // preamble's offset plus 1024.
  if (havePreamble_ && kind() == Kind::Download) {
    const std::uint8_t flashKind = preamble_[2];
    const std::uint64_t offset = FlashModel::byteOffset(flashKind, le32(&preamble_[3])) + payloadLength_;
    if (!flash_.write(flashKind, offset, data, size, storeFailure_)) {
      storeFailed_ = true;
      return false;
    }
  }
  // Equal sizes in a row form one run: messages of 20, 512, 512 and 100 bytes give (20,1),
  // (512,2), (100,1); the preamble's message is included.
  if (!writes_.empty() && writes_.back().first == size) {
    ++writes_.back().second;
  } else {
    writes_.emplace_back(size, 1);
  }
  // The preamble is neither hashed nor counted as payload.
  if (!havePreamble_) {
    preamble_.assign(data, data + size);
    havePreamble_ = true;
    return true;
  }
  hash_.update(data, size);
  payloadLength_ += size;
  return true;
}

std::string Transfer::journalLine(int number, End end) const {
  std::string writes;
  for (const auto& [size, count] : writes_) {
    if (!writes.empty()) writes += ',';
    writes += std::to_string(size);
    // A run prints as size x count, e.g. "20,512x2,100".
    if (count > 1) writes += "x" + std::to_string(count);
  }
  std::string store = "-";
  if (kind() == Kind::Download) {
    const std::uint8_t flashKind = preamble_[2];
    store = FlashModel::fileName(flashKind) + "@" +
            std::to_string(FlashModel::byteOffset(flashKind, le32(&preamble_[3])));
    if (storeFailed_) store += "(failed)";
  }
  // The hash is finished on a copy, so hash_ itself is left as it is.
  return "transfer=" + std::to_string(number) + " kind=" + kindName(kind()) +
         " preamble=" + (preamble_.empty() ? std::string("-") : hexText(preamble_)) +
         " writes=" + (writes.empty() ? std::string("-") : writes) +
         " payload=" + std::to_string(payloadLength_) + " sha256=" + common::Sha256(hash_).finishHex() +
         " store=" + store + " end=" + endName(end);
}

}  // namespace vantor::sim
