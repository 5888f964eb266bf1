// `vantor download --wait[=SECONDS]`: a download to one device waits for it to be attached
// instead of failing at once.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "download/usb_transport.h"

namespace vantor::cli {

// The value of --wait: "" waits without a limit, a whole number of seconds (1 or more) at most
// that long. Nothing for any other text.
std::optional<std::optional<std::chrono::seconds>> readWaitLimit(const std::string& value);

// Polls the device as the main panel does until it first finds one (every 100 ms) until one is
// attached, `limit` has passed or `stop` is set; true when one is attached.
bool waitForDevice(download::UsbTransport& transport, std::optional<std::chrono::seconds> limit,
                   const std::atomic<int>& stop);

}  // namespace vantor::cli
