/*
 * Lays out an image data package: the constructor fixes each picture's start address and the
 * header total from the options and record lengths, and the other methods only read them.
 * positionTable(), header() and zeroFill() produce the table bytes and the totals, while
 * fitsHeader() and firstOverflow() check that sizes and addresses can be stored. firstOverflow()
 * redoes the starts in 64 bits, so it sees what the 32-bit starts wrap past.
 */
#include "imagegen/image_package.h"

#include <limits>

namespace vantor::imagegen {
namespace {

constexpr std::uint32_t kPage = format::kNandPageSize;

// Rounds up to whole pages: 1000 bytes give 2, 0 bytes give 0.
std::uint32_t pagesOf(std::uint32_t length) { return length / kPage + (length % kPage != 0 ? 1 : 0); }

// Leaves room for the rounding up to a whole block of 1024 bytes.
constexpr std::uint64_t kLargestSize = std::numeric_limits<std::int32_t>::max() - 1024;

}  // namespace

ImagePackageLayout::ImagePackageLayout(PackageOptions options, std::vector<std::uint32_t> recordLengths)
    : options_(options), lengths_(std::move(recordLengths)) {
  const std::uint32_t first = options_.address + tableLength();
  // Example, address 0 with records of 1000 and 600 bytes: T is 9, so Serial starts are 9 and 1009
  // with total 1609; NAND starts are pages 0 and 2, the end page is 4, and the total is 2048.
  std::uint32_t next = options_.nand ? first >> 9 : first;
  for (const std::uint32_t length : lengths_) {
    starts_.push_back(next);
    next += options_.nand ? pagesOf(length) : length;
  }
  if (!options_.nand) {
    total_ = static_cast<std::uint32_t>(packedLength());
  } else {
    // `next` is now the end page: the one after the last picture's pages.
    total_ = next * kPage - options_.address;
  }
}

std::vector<std::uint8_t> ImagePackageLayout::positionTable() const {
  std::vector<std::uint8_t> table;
  table.reserve(tableLength());
  const std::uint32_t n = pictureCount();
  // Only the low 16 bits of the count and the low 24 bits of each start are kept.
  table.push_back(static_cast<std::uint8_t>(n >> 8));
  table.push_back(static_cast<std::uint8_t>(n));
  for (const std::uint32_t start : starts_) {
    table.push_back(static_cast<std::uint8_t>(start >> 16));
    table.push_back(static_cast<std::uint8_t>(start >> 8));
    table.push_back(static_cast<std::uint8_t>(start));
  }
  table.push_back(0);
  return table;
}

std::uint64_t ImagePackageLayout::packedLength() const {
  std::uint64_t length = tableLength();
  for (const std::uint32_t l : lengths_) length += l;
  return length;
}

bool ImagePackageLayout::fitsHeader() const {
  return pictureCount() <= kMaxPictures && packedLength() <= kLargestSize && total_ <= kLargestSize;
}

std::optional<ImageOverflow> ImagePackageLayout::firstOverflow() const {
  const std::uint64_t first = static_cast<std::uint64_t>(options_.address) + tableLength();
  std::uint64_t next = options_.nand ? first >> 9 : first;
  for (std::size_t i = 0; i < lengths_.size(); ++i) {
    const std::uint64_t units = options_.nand ? pagesOf(lengths_[i]) : lengths_[i];
    if (next > kMaxImageAddress) return ImageOverflow{i, next, false};
    // A zero-length record has no last unit, so only its start is checked.
    if (units > 0 && next + units - 1 > kMaxImageAddress) return ImageOverflow{i, next + units - 1, true};
    next += units;
  }
  return std::nullopt;
}

format::DownloadHeader ImagePackageLayout::header() const {
  return format::generatorHeader(static_cast<std::int32_t>(total_), options_.address, options_.nand,
                                 options_.uart);
}

std::int32_t ImagePackageLayout::zeroFill() const {
  return format::generatorFill(static_cast<std::int32_t>(packedLength()), options_.nand, options_.uart);
}

}  // namespace vantor::imagegen
