// The voice data panel's notification target. The voice conversion job is given the target it
// reports to (the panel's session, or the command line's stand-in) and posts to it with
// PostToVoicePanel from its worker thread. With no target a notification is lost without
// effect, as a message posted to a closed window is.
#pragma once

#include <cstdint>

namespace vantor::voicegen {

class VoicePanelTarget {
 public:
  virtual ~VoicePanelTarget() = default;
  // Queues the notification (wParam, lParam) for the panel's thread and returns at once;
  // true when it was queued.
  virtual bool post(std::uint32_t wParam, std::int32_t lParam) = 0;
};

// Posts the voice panel's notification (WM_VOICE_JOB_NOTIFY of the panels' message layer) with
// (w, l) to the target without waiting for it; false when there is no target or the post failed.
bool PostToVoicePanel(VoicePanelTarget* target, std::uint32_t w, std::int32_t l);

}  // namespace vantor::voicegen
