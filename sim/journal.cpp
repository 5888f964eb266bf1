#include "sim/journal.h"

namespace vantor::sim {

Journal::Journal(const std::string& path) { file_.open(path, common::LineFile::Start::Empty, problem_); }

bool Journal::append(const std::string& line) {
  // Readers see each line once it is written; the disk need not have it yet.
  return file_.append(line, problem_, false);
}

}  // namespace vantor::sim
