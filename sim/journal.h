// The simulator's journal file, started afresh: one line per transfer, written whole at once so
// readers see it, and never half a line (a line that cannot be written whole is taken back).
#pragma once

#include <string>

#include "common/line_file.h"

namespace vantor::sim {

class Journal {
 public:
  explicit Journal(const std::string& path);

  bool ok() const { return file_.isOpen(); }
  const std::string& problem() const { return problem_; }
  // False, with problem() saying why, when the line could not be written.
  bool append(const std::string& line);

 private:
  common::LineFile file_;
  std::string problem_;
};

}  // namespace vantor::sim
