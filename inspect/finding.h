// What the inspector says about a file: findings tied to the byte offset where the file stops
// holding what it claims.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::inspect {

enum class Severity {
  Note,     // worth knowing; the file is still what it claims
  Problem,  // the file does not hold what it claims from this offset on
};

struct Finding {
  Severity severity = Severity::Problem;
  std::uint64_t offset = 0;  // file offset the finding is about
  std::string text;
};

class Findings {
 public:
  void problem(std::uint64_t offset, std::string text) {
    list_.push_back({Severity::Problem, offset, std::move(text)});
  }
  void note(std::uint64_t offset, std::string text) {
    list_.push_back({Severity::Note, offset, std::move(text)});
  }
  bool anyProblem() const {
    for (const auto& f : list_) {
      if (f.severity == Severity::Problem) return true;
    }
    return false;
  }
  const std::vector<Finding>& list() const { return list_; }

 private:
  std::vector<Finding> list_;
};

}  // namespace vantor::inspect
