// The header size a generator writes for a package, recomputed from what the package holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "format/download_header.h"
#include "inspect/finding.h"

namespace vantor::inspect {

// Checks the size field of a NAND package against the pages its entries reach. The header keeps
// only the start page, not the low 9 bits of the typed start address, so every raw total
// endPage x 512 - (startPage x 512 + r), r from 0 to 511, is accepted (rounded as the port
// rounds it).
void checkNandSize(const format::DownloadHeader& header, std::uint64_t endPage, Findings& findings);

// Checks what follows the last stream or record: the generator's zero fill and nothing after it.
void checkPackageEnd(std::uint64_t fileSize, std::uint64_t dataEnd, std::uint64_t fill,
                     std::span<const std::uint8_t> file, Findings& findings);

}  // namespace vantor::inspect
