// The checks a bundle runs on each download file it takes or holds: the inspector's header
// checks (the record, the header area, the size field and block count against the payload),
// from the file's first 1024 bytes and its length, so a file of any size is checked without
// being held in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "inspect/inspection.h"

namespace vantor::bundle {

// `head`: the file's first bytes, up to its header area's 1024.
inspect::Inspection checkDownloadFile(std::span<const std::uint8_t> head, std::uint64_t size);

// The problems the checks found, each "at offset N: what" (notes left out).
std::vector<std::string> downloadFileProblems(const inspect::Inspection& inspection);

}  // namespace vantor::bundle
