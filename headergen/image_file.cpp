/*
 * readHexImage opens the Intel HEX input, reads it through readHexFile into a HexImage and turns a
 * refused read into report lines. On success its bytes are image[0 .. fileLength()), padded with
 * zeros past the image. compareExistingFile checks a file already on disk against those bytes:
 * first by its type and size, then by reading it back. reasonLine forms the second line of each
 * failure.
 */
#include "headergen/image_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/input_file.h"
#include "headergen/hex_image.h"
#include "headergen/hex_reader.h"

namespace vantor::headergen {
namespace {

std::string lineText(const char* pattern, std::uint64_t line) {
  char text[160];
  // The line number is cast to unsigned long long to match the %llu of each pattern.
  std::snprintf(text, sizeof text, pattern, static_cast<unsigned long long>(line));
  return text;
}

std::string failureOf(const HexReadResult& read, const std::string& hexPath) {
  switch (read.status) {
    case HexReadResult::Status::Ok: return {};
    case HexReadResult::Status::AddressError: return " >> Address Check Error!\r\n";
    case HexReadResult::Status::ShortRecord:
      return lineText(" >> Hex Record Error! Line %llu ends before its data.\r\n", read.line);
    case HexReadResult::Status::BadDigit:
      return lineText(" >> Hex Record Error! Line %llu holds a character that is not a hex digit.\r\n",
                      read.line);
    case HexReadResult::Status::ReadError:
      // A failed read leaves its cause in errno; errno is cleared before the read, and a zero
      // errno is reported as EIO.
      return " >> Cannot read input(1) file.\r\n" + reasonLine(hexPath, std::strerror(errno != 0 ? errno : EIO));
  }
  return {};
}

}  // namespace

std::string reasonLine(const std::string& path, const std::string& reason) {
  return " >> " + path + ": " + reason + "\r\n";
}

HexImageResult readHexImage(const std::string& hexPath) {
  HexImageResult result;
  common::FileError error;
  const int fd = common::openInputFile(hexPath, &error);
  std::string reason = error.reason();
  std::FILE* hex = fd >= 0 ? ::fdopen(fd, "r") : nullptr;
  if (hex == nullptr) {
    if (fd >= 0) {
      // The file opened but fdopen failed, so its errno replaces the open reason, and the
      // descriptor is closed because no FILE owns it.
      reason = std::strerror(errno);
      ::close(fd);
    }
    result.failure = " >> Cannot open input(1) file.\r\n" + reasonLine(hexPath, reason);
    return result;
  }
  HexImage image;
  // Clears errno so that a ReadError reports only a failure of this read.
  errno = 0;
  result.failure = failureOf(readHexFile(hex, image), hexPath);
  std::fclose(hex);
  if (!result.ok()) return result;
  // The file length can pass the image's end by up to 1024 bytes; those bytes are zero.
  const std::uint32_t length = image.fileLength();
  const auto& bytes = image.bytes();
  // The copy stops at the image's end. For example, a top of 0x20000 gives a length of 0x20400, so
  // 0x20000 bytes are copied and the resize adds 1024 zero bytes.
  result.bytes.assign(bytes.begin(), bytes.begin() + std::min<std::size_t>(length, bytes.size()));
  result.bytes.resize(length, 0);
  return result;
}

ExistingFile compareExistingFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return ExistingFile::None;
  // A non-regular file, or one of another size, counts as Different without being read.
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != bytes.size()) {
    return ExistingFile::Different;
  }
  const int fd = common::openInputFile(path);
  if (fd < 0) return ExistingFile::Different;
  // One byte more than expected is read, so a file that grew after stat reads back longer and
  // counts as Different.
  std::vector<std::uint8_t> held(bytes.size() + 1);
  const long long got = common::readUpTo(fd, held.data(), held.size());
  ::close(fd);
  return got == static_cast<long long>(bytes.size()) && std::memcmp(held.data(), bytes.data(), bytes.size()) == 0
             ? ExistingFile::Same
             : ExistingFile::Different;
}

}  // namespace vantor::headergen
