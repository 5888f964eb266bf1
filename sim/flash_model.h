// The device's flash: one sparse file per flash kind in a folder. A download's payload lands at
// its start address; for NAND (kind 3) the address counts 512-byte pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace vantor::sim {

class FlashModel {
 public:
  explicit FlashModel(std::string folder);
  ~FlashModel();
  FlashModel(const FlashModel&) = delete;
  FlashModel& operator=(const FlashModel&) = delete;

  // "eflash.bin", "serial.bin", "nand.bin", or "kind-<N>.bin".
  static std::string fileName(std::uint8_t kind);
  static std::uint64_t byteOffset(std::uint8_t kind, std::uint32_t address);

  // Stores bytes at a byte offset of a kind's file; false, with `problem` saying why ("No
  // space left on device"), when the file cannot be written.
  bool write(std::uint8_t kind, std::uint64_t offset, const void* data, std::size_t size, std::string& problem);

 private:
  int fileFor(std::uint8_t kind);
  std::string folder_;
  std::map<std::uint8_t, int> files_;
};

}  // namespace vantor::sim
