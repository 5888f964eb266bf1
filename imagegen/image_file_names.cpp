/*
 * Derives the record file and C source table paths from a picture path and the data file path, by
 * trimming the end of the path and adding a fixed ending.
 */
#include "imagegen/image_file_names.h"

namespace vantor::imagegen {

std::string recordFilePath(const std::string& picturePath) {
  std::string path = picturePath;
  // The loop also eats b, m and p letters before the extension: a path ending "pics/bmp" loses all
  // three and gives "pics/bin".
  while (!path.empty() && (path.back() == 'b' || path.back() == 'm' || path.back() == 'p')) {
    path.pop_back();
  }
  return path + "bin";
}

std::string sourceTablePath(const std::string& dataFilePath) {
  const auto dot = dataFilePath.rfind('.');
  if (dot == std::string::npos) return "h";
  return dataFilePath.substr(0, dot + 1) + "h";
}

}  // namespace vantor::imagegen
