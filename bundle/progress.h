// How far a long bundle job has come, for a progress bar: `done` of `total` bytes of `what` (a
// slot's label while its file is read, or "" for a job as a whole). Returning false asks the
// job to stop; it then ends as a failure that says it was stopped, having written nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vantor::bundle {

using Progress = std::function<bool(const std::string& what, std::uint64_t done, std::uint64_t total)>;

}  // namespace vantor::bundle
