// Bounds-checked reading of a file held in memory: every read says whether the bytes are
// there, so no size or offset taken from the file is trusted without a check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vantor::inspect {

class ByteView {
 public:
  explicit ByteView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t size() const { return bytes_.size(); }
  // True when `count` bytes from `offset` lie within the file (no overflow on huge values).
  bool has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::span<const std::uint8_t> slice(std::uint64_t offset, std::uint64_t count) const {
    if (!has(offset, count)) return {};
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  }

  std::optional<std::uint8_t> u8(std::uint64_t offset) const {
    if (!has(offset, 1)) return std::nullopt;
    return bytes_[offset];
  }
  std::optional<std::uint32_t> be16(std::uint64_t offset) const { return bigEndian(offset, 2); }
  std::optional<std::uint32_t> be24(std::uint64_t offset) const { return bigEndian(offset, 3); }
  std::optional<std::uint32_t> le16(std::uint64_t offset) const {
    if (!has(offset, 2)) return std::nullopt;
    return static_cast<std::uint32_t>(bytes_[offset] | bytes_[offset + 1] << 8);
  }

  // Offset of the first non-zero byte in [offset, offset + count) (clipped to the file).
  std::optional<std::uint64_t> firstNonZero(std::uint64_t offset, std::uint64_t count) const {
    for (std::uint64_t i = offset; i < bytes_.size() && i - offset < count; ++i) {
      if (bytes_[i] != 0) return i;
    }
    return std::nullopt;
  }

 private:
  std::optional<std::uint32_t> bigEndian(std::uint64_t offset, int width) const {
    if (!has(offset, static_cast<std::uint64_t>(width))) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | bytes_[offset + i];
    return value;
  }

  std::span<const std::uint8_t> bytes_;
};

}  // namespace vantor::inspect
