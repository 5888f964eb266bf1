// A bundle's check as text lines for a terminal, shared by `vantor bundle check` and
// `vantor inspect`:
//
//   bundle "Q8-NV 4.2 EU", created 2026-12-17T04:52:04Z, format version 1
//   archive: 84214 bytes, sha256 5e3c...
//   F/W     fw.hdr  41984 bytes  port 1, flash kind 1, start address field 0x00001000
//           sha256 9f86...
#pragma once

#include <string>
#include <vector>

#include "bundle/bundle_reader.h"

namespace vantor::bundle {

// The manifest's lines (none before it was read) and the archive's size and digest.
std::vector<std::string> manifestLines(const BundleCheck& check);

// A member's verdict: "F/W     fw.hdr: sound", or its problems, one line each.
std::vector<std::string> verdictLines(const MemberCheck& member);

}  // namespace vantor::bundle
