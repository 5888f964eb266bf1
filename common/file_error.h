// A failure on a named file, carried as a value to the one place that shows it: which file, and
// why, as the system's errno and/or our own words (a port that refuses a speed has no errno).
// Header-only, so every layer down to the serial port can use it.
#pragma once

#include <cstring>
#include <string>
#include <utility>

namespace vantor::common {

struct FileError {
  std::string path;
  int error = 0;       // errno, 0 when the system reported nothing
  std::string detail;  // what failed, in words ("cannot be had alone"); may be empty

  static FileError ofErrno(std::string path, int error, std::string detail = {}) {
    return FileError{std::move(path), error, std::move(detail)};
  }
  static FileError because(std::string path, std::string detail) {
    return FileError{std::move(path), 0, std::move(detail)};
  }

  bool failed() const { return error != 0 || !detail.empty(); }
  // "DETAIL: ERRNO TEXT", or whichever of the two there is.
  std::string reason() const {
    if (error == 0) return detail;
    const std::string system = std::strerror(error);
    return detail.empty() ? system : detail + ": " + system;
  }
  // "PATH: REASON", the form in which messages name a file.
  std::string message() const { return path + ": " + reason(); }
};

}  // namespace vantor::common
