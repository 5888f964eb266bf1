// The answer the device side gives to every write on an output pipe ("PIPE00"). A descriptor
// cannot make write() itself wait for the device, so each message the host writes is answered
// by exactly one status message on the same descriptor, and the host counts the write only
// when it has read that answer (download/README.md):
//
//   "ok"              the device took every byte of the message
//   "retry <reason>"  the device took none of it; the same bytes may be written again
//   "fail <reason>"   the transfer failed (the device may have taken part of it, timed out or
//                     gone away); the pipe is dead and answers every later write with "fail"
//
// Shared by librz8usb (which answers for the real device), the simulator and the host side.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantor::download {

inline constexpr std::size_t kStatusMaxSize = 128;
// How much longer than its send time-out the host waits for an answer before it gives up.
inline constexpr int kStatusMarginMs = 1000;

enum class WriteVerdict { Taken, Retry, Dead };

struct PipeStatus {
  WriteVerdict verdict = WriteVerdict::Dead;
  std::string reason;  // empty for Taken
};

// Reasons the device side gives.
inline constexpr std::string_view kReasonUnplugged = "device unplugged";
inline constexpr std::string_view kReasonTimedOut = "timed out";
inline constexpr std::string_view kReasonIo = "I/O error";

inline std::string statusText(WriteVerdict verdict, std::string_view reason = {}) {
  switch (verdict) {
    case WriteVerdict::Taken: return "ok";
    case WriteVerdict::Retry: return "retry " + std::string(reason);
    case WriteVerdict::Dead: break;
  }
  return "fail " + std::string(reason);
}

// Reads an answer; anything that is not one of the three forms counts as a dead pipe.
inline PipeStatus parseStatus(std::string_view text) {
  if (text == "ok") return {WriteVerdict::Taken, {}};
  if (text.substr(0, 6) == "retry ") return {WriteVerdict::Retry, std::string(text.substr(6))};
  if (text.substr(0, 5) == "fail ") return {WriteVerdict::Dead, std::string(text.substr(5))};
  return {WriteVerdict::Dead, "unexpected answer from the device"};
}

}  // namespace vantor::download
