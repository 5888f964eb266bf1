#include "headergen/image_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "headergen/hex_image.h"
#include "headergen/hex_reader.h"

namespace vantor::headergen {
namespace {

std::string lineText(const char* pattern, std::uint64_t line) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, static_cast<unsigned long long>(line));
  return text;
}

std::string failureOf(const HexReadResult& read) {
  switch (read.status) {
    case HexReadResult::Status::Ok: return {};
    case HexReadResult::Status::AddressError: return " >> Address Check Error!\r\n";
    case HexReadResult::Status::ShortRecord:
      return lineText(" >> Hex Record Error! Line %llu ends before its data.\r\n", read.line);
    case HexReadResult::Status::BadDigit:
      return lineText(" >> Hex Record Error! Line %llu holds a character that is not a hex digit.\r\n",
                      read.line);
    case HexReadResult::Status::ReadError: return " >> Cannot read input(1) file.\r\n";
  }
  return {};
}

// Writes image[0 .. length), with zeros for whatever lies past the image.
bool writeImage(const HexImage& image, std::uint32_t length, std::FILE* out) {
  const auto& bytes = image.bytes();
  const std::size_t inside = std::min<std::size_t>(length, bytes.size());
  if (std::fwrite(bytes.data(), 1, inside, out) != inside) return false;
  const std::vector<std::uint8_t> zeros(length - inside, 0);
  return std::fwrite(zeros.data(), 1, zeros.size(), out) == zeros.size();
}

}  // namespace

FilePtr openRegularFile(const std::string& path, const char* mode) {
  FilePtr file(std::fopen(path.c_str(), mode));
  struct stat info {};
  if (file && (::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))) file.reset();
  return file;
}

ImageFileResult buildImageFile(const std::string& hexPath, const std::string& imagePath) {
  ImageFileResult result;
  FilePtr hex = openRegularFile(hexPath, "r");
  if (!hex) {
    result.failure = " >> Cannot open input(1) file.\r\n";
    return result;
  }
  FilePtr out(std::fopen(imagePath.c_str(), "wb"));
  if (!out) {
    result.failure = " >> Cannot open output file.\r\n";
    return result;
  }
  HexImage image;
  result.failure = failureOf(readHexFile(hex.get(), image));
  if (!result.ok()) return result;

  result.length = image.fileLength();
  const bool written = writeImage(image, result.length, out.get());
  if (std::fclose(out.release()) != 0 || !written) {
    result.failure = " >> Cannot write output file [" + imagePath + "] ..Exit.\r\n";
  }
  return result;
}

}  // namespace vantor::headergen
