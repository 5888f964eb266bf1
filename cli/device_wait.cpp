/*
 * Reads the value of --wait and polls until a device is attached. readWaitLimit nests two
 * optionals: an empty outer one means the text was refused, an empty inner one means no limit.
 * waitForDevice probes through download::probeDevice every 100 ms and stops on success, at the
 * limit, or once stop is set.
 */
#include "cli/device_wait.h"

#include <thread>

namespace vantor::cli {
namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(100);

}  // namespace

std::optional<std::optional<std::chrono::seconds>> readWaitLimit(const std::string& value) {
  if (value.empty()) return std::optional<std::chrono::seconds>();
  // At most seven digits keeps stol within range. "0" passes this check but is refused below; "30"
  // gives 30 seconds.
  if (value.size() > 7 || value.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const long seconds = std::stol(value);
  if (seconds < 1) return std::nullopt;
  return std::optional<std::chrono::seconds>(seconds);
}

bool waitForDevice(download::UsbTransport& transport, std::optional<std::chrono::seconds> limit,
                   const std::atomic<int>& stop) {
  // Without a limit, end is just now, and it is never compared because limit is empty.
  const auto end = std::chrono::steady_clock::now() + limit.value_or(std::chrono::seconds(0));
  while (stop.load() == 0) {
    if (download::probeDevice(transport)) return true;
    if (limit && std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollPeriod);
  }
  return false;
}

}  // namespace vantor::cli
