/*
 * Derives sibling file names by cutting the path's last three characters; "ab" with "bin" gives
 * "bin".
 */
#include "headergen/derived_paths.h"

namespace vantor::headergen {

std::string replaceLastThree(std::string_view path, std::string_view suffix) {
  std::string result(path.substr(0, path.size() < 3 ? 0 : path.size() - 3));
  result += suffix;
  return result;
}

}  // namespace vantor::headergen
