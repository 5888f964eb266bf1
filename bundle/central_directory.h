// The archive's central directory read as it is stored, for an archive that libzip refuses, so
// that the refusal can say what is wrong with it instead of guessing.
#pragma once

#include <cstdint>
#include <string>

namespace vantor::bundle::detail {

// In the archive of `size` bytes open at `fd`, the first member whose central directory entry declares more bytes than the archive holds
// from that member's start: "the member \"fw.hdr\" declares 4294967280 bytes, more than the
// 5468 of the whole archive". Empty when none does, or when the directory cannot be walked.
std::string declaredSizeProblem(int fd, std::uint64_t size);

}  // namespace vantor::bundle::detail
