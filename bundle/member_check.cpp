/*
 * Runs the inspector's header-area checks on a file's head and length, then reduces the findings
 * to problem texts, dropping findings of any other severity.
 */
#include "bundle/member_check.h"

namespace vantor::bundle {

inspect::Inspection checkDownloadFile(std::span<const std::uint8_t> head, std::uint64_t size) {
  inspect::Inspection inspection;
  inspect::checkHeaderArea(head, size, inspection);
  return inspection;
}

std::vector<std::string> downloadFileProblems(const inspect::Inspection& inspection) {
  std::vector<std::string> problems;
  for (const inspect::Finding& f : inspection.findings.list()) {
    if (f.severity == inspect::Severity::Problem) problems.push_back("at offset " + std::to_string(f.offset) + ": " + f.text);
  }
  return problems;
}

}  // namespace vantor::bundle
