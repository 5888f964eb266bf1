// The exception a file reader raises when a file's content is not what it expects; it carries
// a cause code and, optionally, the file's name. The one place that shows failures reports it.
#pragma once

#include <stdexcept>
#include <string>

namespace vantor::common {

class ArchiveException : public std::runtime_error {
 public:
  enum Cause {
    None = 0,
    Generic = 1,
    ReadOnly = 2,
    EndOfFile = 3,
    WriteOnly = 4,
    BadIndex = 5,
    BadClass = 6,
    BadSchema = 7,
  };

  explicit ArchiveException(Cause cause, std::string fileName = {})
      : std::runtime_error(describe(cause, fileName)), cause_(cause), fileName_(std::move(fileName)) {}

  Cause cause() const { return cause_; }
  const std::string& fileName() const { return fileName_; }

 private:
  static std::string describe(Cause cause, const std::string& fileName) {
    std::string text = cause == BadIndex ? "Unexpected file format" : "File could not be read";
    if (!fileName.empty()) text += ": " + fileName;
    return text + ".";
  }

  Cause cause_;
  std::string fileName_;
};

}  // namespace vantor::common
