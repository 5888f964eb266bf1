/*
 * Builds a download file in memory: the serialized header for one block of `payload` bytes, with
 * its unused tail marked with filler, followed by a payload pattern that varies with both position
 * and seed.
 */
#include "tests/download/fakes.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "format/download_header.h"

namespace vantor::test {

std::vector<std::uint8_t> makeDownloadFile(std::size_t payload, std::uint8_t port,
                                           std::uint8_t kind, std::uint32_t address,
                                           unsigned seed) {
  format::DownloadHeader header;
  header.port = port;
  header.flashKind = kind;
  header.startAddress = address;
  header.size = static_cast<std::int32_t>(payload);
  header.blockCount = 1;
  const auto area = format::serialize(header);
  // The serialized area is kHeaderAreaSize bytes, so the payload pushed below starts at that
  // offset.
  std::vector<std::uint8_t> bytes(area.begin(), area.end());
  // Bytes 15..19 go out with the preamble and bytes 20..1023 never do: mark them all.
  for (std::size_t i = format::kRecordSize; i < format::kHeaderAreaSize; ++i) {
    bytes[i] = static_cast<std::uint8_t>(0xA0 + i % 7);
  }
  for (std::size_t i = 0; i < payload; ++i) {
    // Each byte mixes i, i / 251 and the seed, so files with different seeds differ; with seed 5,
    // byte 0 is 5 * 17 = 85.
    bytes.push_back(static_cast<std::uint8_t>((i * 131 + seed * 17 + i / 251) & 0xFF));
  }
  return bytes;
}


}  // namespace vantor::test
