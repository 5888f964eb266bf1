// The image file of the HEX options: the flat image of an Intel HEX input, written beside it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vantor::headergen {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for reading; a directory, a device or a missing file gives null.
FilePtr openRegularFile(const std::string& path, const char* mode = "rb");

struct ImageFileResult {
  std::string failure;       // the report line that ends the conversion; empty on success
  std::uint32_t length = 0;  // bytes written to the image file
  bool ok() const { return failure.empty(); }
};

// Reads the HEX file at `hexPath` and writes its image to `imagePath`: the image file is
// created before reading, so a refused record leaves it empty.
ImageFileResult buildImageFile(const std::string& hexPath, const std::string& imagePath);

}  // namespace vantor::headergen
