#include "sim/journal.h"

namespace vantor::sim {

Journal::Journal(const std::string& path) : file_(std::fopen(path.c_str(), "we")) {}

Journal::~Journal() {
  if (file_ != nullptr) std::fclose(file_);
}

void Journal::append(const std::string& line) {
  if (file_ == nullptr) return;
  // One write per line, so a reader never sees half a line followed by a line end.
  const std::string whole = line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), file_);
  std::fflush(file_);
}

}  // namespace vantor::sim
