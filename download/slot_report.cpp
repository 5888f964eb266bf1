#include "download/slot_report.h"

namespace vantor::download {
namespace {

constexpr int kSlots = 4;

std::string bytes(long long n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// "stopped at 29 % (4096 of 14000 bytes sent)"
std::string stoppedAt(const SlotReport& r) {
  const long long percent = r.payload > 0 ? r.sent * 100 / r.payload : 0;
  return "stopped at " + std::to_string(percent) + " % (" + std::to_string(r.sent) + " of " +
         bytes(r.payload) + " sent)";
}

std::string withReason(const std::string& text, const std::string& reason) {
  return reason.empty() ? text : text + ", " + reason;
}

}  // namespace

bool isFailure(SlotOutcome outcome) {
  return outcome != SlotOutcome::Unused && outcome != SlotOutcome::Sent;
}

const char* slotLabel(int slot) {
  static const char* const kLabels[kSlots] = {"F/W", "GPS DB", "Voice", "Font"};
  return slot >= 0 && slot < kSlots ? kLabels[slot] : "?";
}

std::string slotResultLine(int slot, const SlotReport& r, const std::string& path) {
  std::string text;
  switch (r.outcome) {
    case SlotOutcome::Unused: return {};
    case SlotOutcome::Sent: text = bytes(r.sent) + " sent"; break;
    case SlotOutcome::NotOpened: text = "not sent, " + path + " cannot be opened"; break;
    case SlotOutcome::FileReadError: text = "not sent, " + path + " cannot be read"; break;
    case SlotOutcome::NoHeader: text = "not sent, " + path + " is not a download file"; break;
    case SlotOutcome::TooShort: text = "not sent, " + path + " is shorter than its header area"; break;
    case SlotOutcome::NoDevice: text = "not sent, no device"; break;
    case SlotOutcome::NotReached: text = "not sent"; break;
    case SlotOutcome::PipeNotOpened: text = "not sent, the device's pipe could not be opened"; break;
    case SlotOutcome::FileUnreadable: text = "not sent, " + path + " cannot be read"; break;
    case SlotOutcome::NoMemory: text = "not sent, no memory for reading " + path; break;
    case SlotOutcome::PreambleFailed:
      text = withReason(bytes(r.sent) + " sent, but the device did not take the 20-byte preamble", r.reason);
      break;
    case SlotOutcome::PayloadFailed: text = withReason(stoppedAt(r), r.reason); break;
    case SlotOutcome::FileChanged:
      text = stoppedAt(r) + ", " + path + " changed while it was sent";
      if (r.sent == r.payload) text = bytes(r.sent) + " sent, but " + path + " changed while it was sent";
      break;
    case SlotOutcome::Stopped: text = stoppedAt(r) + " on request"; break;
  }
  return std::string(slotLabel(slot)) + ": " + text;
}

}  // namespace vantor::download
