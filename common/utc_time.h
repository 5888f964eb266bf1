// Times as our records write them: UTC to the second, "2026-12-17T06:40:01Z" (the station's log,
// a bundle's manifest).
#pragma once

#include <ctime>
#include <string>

namespace vantor::common {

std::string utcTime(std::time_t time);
// The time now.
std::string utcNow();

}  // namespace vantor::common
