/*
 * Checks the end of a package against the header and the file: checkNandSize compares the size
 * field with the pages the entries reach, and checkPackageEnd checks the zero fill after the last
 * entry and that nothing follows it.
 */
#include "inspect/package_sizes.h"

#include "inspect/byte_view.h"

namespace vantor::inspect {

void checkNandSize(const format::DownloadHeader& header, std::uint64_t endPage, Findings& findings) {
  const bool uart = header.port == 0;
  const std::uint64_t startPage = header.startAddress;
  if (endPage < startPage) {
    findings.problem(3, "the entries lie before the start page");
    return;
  }
  // r = 0 gives the largest total and r = 511 the smallest, e.g. 3 pages give 1536 down to 1025
  // bytes.
  const std::uint64_t highest = (endPage - startPage) * 512;  // r = 0
  const std::uint64_t lowest = highest >= 511 ? highest - 511 : 0;
  const auto size = static_cast<std::uint64_t>(header.size);
  bool fits;
  if (uart) {
    // UART sizes come rounded up to 1024, so only the rounded ends are accepted, e.g. 1025 and
    // 1536 both round to 2048.
    const auto round = [](std::uint64_t v) { return (v + 1023) / 1024 * 1024; };
    fits = size == round(lowest) || size == round(highest);
  } else {
    fits = size >= lowest && size <= highest;
  }
  if (!fits) {
    findings.problem(7, "the size field says " + std::to_string(size) + " bytes, but the entries reach page " +
                            std::to_string(endPage) + ", " + std::to_string(highest) +
                            " bytes from the start page");
  }
}

void checkPackageEnd(std::uint64_t fileSize, std::uint64_t dataEnd, std::uint64_t fill,
                     std::span<const std::uint8_t> bytes, Findings& findings) {
  if (dataEnd > fileSize) return;  // the entries already said where the file ends early
  const ByteView file(bytes);
  const std::uint64_t end = dataEnd + fill;
  if (const auto at = file.firstNonZero(dataEnd, fill)) {
    findings.problem(*at, "the zero fill after the package holds data");
  }
  // A file that ends inside the fill is reported at its end.
  if (fileSize < end) {
    findings.problem(fileSize, "the file ends inside the zero fill after the package (" +
                                   std::to_string(end - fileSize) + " bytes short)");
  } else if (fileSize > end) {
    findings.problem(end, std::to_string(fileSize - end) + " bytes follow the end of the package");
  }
}

}  // namespace vantor::inspect
