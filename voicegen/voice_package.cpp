/*
 * Computes the package's layout numbers: the position table's length, each stream's address and
 * size as a cursor walks the data area, the header's raw size, the first stream whose numbers
 * exceed three bytes, and the zero fill after the streams. VoicePositionTable owns a VoiceCursor
 * that starts just past the table, so the entries it adds follow the same placement that
 * findVoiceOverflow checks beforehand in 64-bit arithmetic.
 */
#include "voicegen/voice_package.h"

namespace vantor::voicegen {

// Worked out in 64 bits before the cast: 3 files give 6*3+2 = 20 bytes, 29 with "save", and 512
// with NAND either way.
std::uint32_t positionTableLength(std::size_t fileCount, const VoicePackageOptions& options) {
  const std::uint64_t perFile = options.save ? 9 : 6;
  std::uint64_t length = perFile * fileCount + 2;
  if (options.nand) length = (length + 511) / 512 * 512;
  return static_cast<std::uint32_t>(length);
}

VoiceCursor::VoiceCursor(const VoicePackageOptions& options, std::uint32_t tableLength)
    : nand_(options.nand), cursor_(options.start + tableLength) {
  // With NAND the cursor counts 512-byte sectors: start 0x1000 and T 512 give 0x1200 >> 9 = 9.
  if (nand_) cursor_ >>= 9;
}

// `length` must be above zero, or the size below wraps; add() and writeStreams only call it for
// non-empty streams.
VoiceEntry VoiceCursor::place(std::uint64_t length) {
  VoiceEntry e;
  if (nand_) {
    // A NAND stream of 1000 bytes at sector 9 takes 2 sectors: the table gets 10 and 1, the text 9
    // and 2, and the cursor moves to 11.
    const auto sectors = static_cast<std::uint32_t>((length + 511) / 512);
    e.tableAddress = cursor_ + 1;
    e.tableSize = sectors - 1;
    e.textAddress = cursor_;
    e.textSize = sectors;
    cursor_ += sectors;
  } else {
    e.tableAddress = e.textAddress = cursor_;
    // A Serial stream of 1000 bytes stores size 999 and moves the cursor 1000 bytes.
    e.tableSize = e.textSize = static_cast<std::uint32_t>(length - 1);
    cursor_ += static_cast<std::uint32_t>(length);
  }
  return e;
}

VoicePositionTable::VoicePositionTable(std::size_t fileCount, const VoicePackageOptions& options)
    : options_(options),
      bytes_(positionTableLength(fileCount, options), 0),
      cursor_(options, static_cast<std::uint32_t>(bytes_.size())) {
  // Entries are written from byte 1 on (next_ starts there); the count keeps only its low 8 bits.
  bytes_[0] = static_cast<std::uint8_t>(fileCount);
}

void VoicePositionTable::add(std::uint64_t length, std::int64_t rate, std::int64_t bits) {
  // Keeps the low 24 bits of `v`, most significant byte first.
  const auto put24 = [this](std::uint32_t v) {
    bytes_[next_++] = static_cast<std::uint8_t>(v >> 16);
    bytes_[next_++] = static_cast<std::uint8_t>(v >> 8);
    bytes_[next_++] = static_cast<std::uint8_t>(v);
  };
  if (length > 0) {
    const VoiceEntry e = cursor_.place(length);
    put24(e.tableAddress);
    put24(e.tableSize);
  }
  // An empty stream gets no address or size but still its rate and bits, so the "save" fields of
  // later files shift up by 6 bytes.
  if (options_.save) {
    bytes_[next_++] = static_cast<std::uint8_t>(rate);
    bytes_[next_++] = static_cast<std::uint8_t>(rate >> 8);
    bytes_[next_++] = static_cast<std::uint8_t>(bits);
  }
}

format::DownloadHeader voicePackageHeader(const VoicePackageOptions& options,
                                          std::uint32_t tableLength, std::uint64_t streamTotal,
                                          std::uint32_t endCursor) {
  // NAND counts from `start` to the end of the last sector used: start 0 and end cursor 10 give
  // 5120.
  const std::uint32_t raw = options.nand
                                ? endCursor * 512u - options.start
                                : tableLength + static_cast<std::uint32_t>(streamTotal);
  return format::generatorHeader(static_cast<std::int32_t>(raw), options.start, options.nand,
                                 options.uart);
}

std::optional<VoiceOverflow> findVoiceOverflow(const std::vector<std::uint64_t>& lengths,
                                               const VoicePackageOptions& options) {
  constexpr std::uint64_t kMax = kMaxVoiceAddress;
  const std::uint64_t table = positionTableLength(lengths.size(), options);
  // Mirrors VoiceCursor in 64 bits so that a number past 24 bits shows up instead of wrapping.
  std::uint64_t cursor = options.nand ? (options.start + table) >> 9 : options.start + table;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const std::uint64_t length = lengths[i];
    // Empty streams get no entry in add(), so they cannot overflow.
    if (length == 0) continue;
    const std::uint64_t units = options.nand ? (length + 511) / 512 : length;
    // NAND tables store the first sector's number plus one.
    const std::uint64_t first = options.nand ? cursor + 1 : cursor;
    if (first > kMax) return VoiceOverflow{i, first, false};
    // Serial cursor 0xFFFF00 and length 0x200 end at 0x1000FF, reported as an end past the limit.
    if (cursor + units - 1 > kMax || units > kMax) return VoiceOverflow{i, cursor + units - 1, true};
    cursor += units;
  }
  return std::nullopt;
}

std::uint32_t voiceTailFill(std::uint64_t fileLength, const VoicePackageOptions& options) {
  if (options.nand && !options.uart) return 0;
  const std::uint64_t block = options.uart ? 1024 : 64;
  // The outer modulo gives 0 for a length already on a block boundary; USB with Serial and 1100
  // bytes gives 64 - 12 = 52.
  return static_cast<std::uint32_t>((block - fileLength % block) % block);
}

std::uint32_t nandSectorFill(std::uint64_t fileLength) {
  // 1500 bytes give 512 - 476 = 36, making 1536.
  return static_cast<std::uint32_t>((512 - fileLength % 512) % 512);
}

}  // namespace vantor::voicegen
