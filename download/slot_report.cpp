/*
 * Turns a SlotReport into the operator's one-line summary. Helpers build the shared phrases (byte
 * counts, how far a transfer got, an optional reason), and slotResultLine picks the wording by
 * outcome and prefixes the slot's label.
 */
#include "download/slot_report.h"

namespace vantor::download {
namespace {

// Singular only for exactly 1: "1 byte", but "0 bytes".
std::string bytes(long long n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// "stopped at 29 % (4096 of 14000 bytes of db.hdr sent)"
std::string stoppedAt(const SlotReport& r, const std::string& path) {
  // Integer division truncates: 4096 of 14000 gives 409600 / 14000 = 29. A payload of 0, or the -1
  // of a transfer that never began, gives 0 % without dividing.
  const long long percent = r.payload > 0 ? r.sent * 100 / r.payload : 0;
  return "stopped at " + std::to_string(percent) + " % (" + std::to_string(r.sent) + " of " + bytes(r.payload) +
         " of " + path + " sent)";
}

// ", it cannot be read: Permission denied"
std::string cannotBeRead(const std::string& reason) {
  // The colon and the reason appear only when there is a reason.
  return ", it cannot be read" + (reason.empty() ? std::string() : ": " + reason);
}

std::string withReason(const std::string& text, const std::string& reason) {
  return reason.empty() ? text : text + ", " + reason;
}

}  // namespace

bool isFailure(SlotOutcome outcome) {
  return outcome != SlotOutcome::Unused && outcome != SlotOutcome::Sent;
}

std::string slotResultLine(int slot, const SlotReport& r, const std::string& path, bool withDigest) {
  const std::string notSent = path + " not sent";
  std::string text;
  switch (r.outcome) {
    // An unused slot gives an empty string, without even its label.
    case SlotOutcome::Unused: return {};
    case SlotOutcome::Sent:
      text = bytes(r.sent) + " sent";
      if (withDigest) text += ", sha256 " + r.sha256;
      break;
    case SlotOutcome::NotOpened: text = notSent + ", " + (r.reason.empty() ? "it cannot be opened" : r.reason); break;
    case SlotOutcome::FileReadError:
      // An empty reason means the header read came back short rather than failing.
      text = notSent + (r.reason.empty() ? ", it is shorter than a download header (15 bytes)" : cannotBeRead(r.reason));
      break;
    case SlotOutcome::FileUnreadable:
      // Once any payload went out, the line says how far it got before the read failed.
      text = (r.sent > 0 ? stoppedAt(r, path) : notSent) + cannotBeRead(r.reason);
      break;
    case SlotOutcome::NoHeader: text = notSent + ", it is not a download file"; break;
    case SlotOutcome::TooShort: text = notSent + ", it is shorter than its header area"; break;
    case SlotOutcome::CutShort: text = notSent + ", it is cut short: " + r.reason; break;
    case SlotOutcome::NoDevice: text = notSent + ", no device"; break;
    case SlotOutcome::NotReached: text = notSent; break;
    case SlotOutcome::PipeNotOpened: text = withReason(notSent + ", the device's pipe could not be opened", r.reason); break;
    case SlotOutcome::NoMemory: text = notSent + ", no memory for reading it" + (r.reason.empty() ? "" : ": " + r.reason); break;
    case SlotOutcome::PreambleFailed:
      text = withReason(bytes(r.sent) + " of " + path + " sent, but the device did not take the 20-byte preamble",
                        r.reason);
      break;
    case SlotOutcome::PayloadFailed: text = withReason(stoppedAt(r, path), r.reason); break;
    case SlotOutcome::FileChanged:
      // When every payload byte was taken, the device holds the whole file, yet the source
      // differed afterwards.
      text = r.sent == r.payload ? bytes(r.sent) + " sent, but " + path + " changed while it was sent"
                                 : stoppedAt(r, path) + ", the file changed while it was sent";
      break;
    case SlotOutcome::Stopped: text = stoppedAt(r, path) + " on request"; break;
  }
  // A slot number out of range is labelled "?".
  return std::string(slotLabel(slot)) + ": " + text;
}

}  // namespace vantor::download
