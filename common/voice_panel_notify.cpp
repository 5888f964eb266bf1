/*
 * Holds the registered panel target under a mutex. PostToVoicePanel copies the shared pointer out
 * through get(), so the lock is released before post runs.
 */
#include "common/voice_panel_notify.h"

namespace vantor::common {

VoicePanelHandle g_hVoicePanelWnd;

void VoicePanelHandle::set(std::shared_ptr<VoicePanelTarget> target) {
  std::lock_guard<std::mutex> lock(mutex_);
  target_ = std::move(target);
}

std::shared_ptr<VoicePanelTarget> VoicePanelHandle::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_;
}

bool PostToVoicePanel(std::uint32_t w, std::int32_t l) {
  const std::shared_ptr<VoicePanelTarget> target = g_hVoicePanelWnd.get();
  return target != nullptr && target->post(w, l);
}

}  // namespace vantor::common
