// The simulator's journal file, started afresh: one line per transfer, flushed at once so
// readers see it.
#pragma once

#include <cstdio>
#include <string>

namespace vantor::sim {

class Journal {
 public:
  explicit Journal(const std::string& path);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  bool ok() const { return file_ != nullptr; }
  void append(const std::string& line);

 private:
  std::FILE* file_;
};

}  // namespace vantor::sim
