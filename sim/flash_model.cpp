/*
 * Models the device's flash as one file per flash kind inside a folder, each opened on the first
 * write to that kind and kept open, by kind, until the destructor closes them all. Callers turn a
 * kind and an address into a byte offset with byteOffset, then write stores the bytes there with
 * pwrite, so ranges between writes are left unwritten.
 */
#include "sim/flash_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantor::sim {

FlashModel::FlashModel(std::string folder) : folder_(std::move(folder)) {
  // The result is not checked: a folder that already exists is fine, and a folder that cannot be
  // made shows up later as write's open error.
  mkdir(folder_.c_str(), 0755);
}

FlashModel::~FlashModel() {
  for (const auto& [kind, fd] : files_) close(fd);
}

std::string FlashModel::fileName(std::uint8_t kind) {
  switch (kind) {
    case 1: return "eflash.bin";
    case 2: return "serial.bin";
    case 3: return "nand.bin";
    default: return "kind-" + std::to_string(kind) + ".bin";
  }
}

std::uint64_t FlashModel::byteOffset(std::uint8_t kind, std::uint32_t address) {
  // NAND addresses count 512-byte pages: address 3 on kind 3 is byte 1536, while on any other kind
  // it is byte 3.
  return kind == 3 ? std::uint64_t(address) * 512 : std::uint64_t(address);
}

int FlashModel::fileFor(std::uint8_t kind) {
  const auto found = files_.find(kind);
  if (found != files_.end()) return found->second;
  const std::string path = folder_ + "/" + fileName(kind);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A failed open is not stored, so the next write to that kind tries to open the file again.
  if (fd >= 0) files_[kind] = fd;
  return fd;
}

bool FlashModel::write(std::uint8_t kind, std::uint64_t offset, const void* data, std::size_t size,
                       std::string& problem) {
  const int fd = fileFor(kind);
  if (fd < 0) {
    problem = fileName(kind) + ": " + std::strerror(errno);
    return false;
  }
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, p, size, static_cast<off_t>(offset));
    // An interrupted call wrote nothing, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A short write that cannot go on says why with the next one.
      problem = fileName(kind) + ": " + std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    // pwrite may store fewer bytes than asked; the loop moves on past them and writes the rest at
    // the following offset.
    p += n;
    offset += std::uint64_t(n);
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace vantor::sim
