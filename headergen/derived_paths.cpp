#include "headergen/derived_paths.h"

#include <sys/stat.h>

namespace vantor::headergen {

std::string replaceLastThree(std::string_view path, std::string_view suffix) {
  std::string result(path.substr(0, path.size() < 3 ? 0 : path.size() - 3));
  result += suffix;
  return result;
}

bool sameFile(const std::string& input, const std::string& derived) {
  if (input == derived) return true;
  struct stat a {};
  struct stat b {};
  if (::stat(input.c_str(), &a) != 0 || ::stat(derived.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace vantor::headergen
