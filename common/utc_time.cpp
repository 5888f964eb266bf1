/*
 * Formats a time as UTC to the second in ISO 8601 form, and formats the present time the same way.
 */
#include "common/utc_time.h"

namespace vantor::common {

std::string utcTime(std::time_t time) {
  std::tm utc{};
  ::gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string utcNow() { return utcTime(std::time(nullptr)); }

}  // namespace vantor::common
