/*
 * Forwards a panel notification to its target; with no target it returns false without posting.
 */
#include "voicegen/voice_panel_notify.h"

namespace vantor::voicegen {

bool PostToVoicePanel(VoicePanelTarget* target, std::uint32_t w, std::int32_t l) {
  return target != nullptr && target->post(w, l);
}

}  // namespace vantor::voicegen
