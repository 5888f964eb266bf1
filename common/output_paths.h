// The folder and the file name of an output's path, as the temporary beside it and the commit
// that renames it into place both need them. For OutputFile's own files.
#pragma once

#include <string>

namespace vantor::common::detail {

// The folder part of `path`: "." for a bare name, "/" for a file in the root.
std::string folderOf(const std::string& path);
// What follows the last '/' ("" for a path ending in one).
std::string nameOf(const std::string& path);

}  // namespace vantor::common::detail
