// The voice data panel's notification target. The panel registers itself in g_hVoicePanelWnd
// when it opens (and clears it when it closes); the voice conversion job posts to it with
// PostToVoicePanel from its worker thread. With no panel registered a notification is lost
// without effect, as a message posted to a closed window is.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace vantor::common {

// The panel's notification message (WM_USER + 1); the two values' meaning is the voice job's.
inline constexpr std::uint32_t WM_VOICE_JOB_NOTIFY = 0x0401;

class VoicePanelTarget {
 public:
  virtual ~VoicePanelTarget() = default;
  // Queues the notification (wParam, lParam) for the panel's thread and returns at once;
  // true when it was queued.
  virtual bool post(std::uint32_t wParam, std::int32_t lParam) = 0;
};

// Holds the registered target. A post takes a shared reference first, so a panel that
// unregisters while a worker posts stays alive until that post has returned.
class VoicePanelHandle {
 public:
  void set(std::shared_ptr<VoicePanelTarget> target);
  void clear() { set(nullptr); }
  std::shared_ptr<VoicePanelTarget> get() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<VoicePanelTarget> target_;
};

extern VoicePanelHandle g_hVoicePanelWnd;

// Posts WM_VOICE_JOB_NOTIFY with (w, l) to the registered panel without waiting for it;
// false when no panel is registered or the post failed.
bool PostToVoicePanel(std::uint32_t w, std::int32_t l);

}  // namespace vantor::common
