// How the voice data panel and its conversion job reach each other across threads.
//
// SelWavJobBoxes shows the job's message boxes on the panel's thread while the job waits. It
// owns its own message window there, so a job that outlives its panel can still show its
// failure (without an owner window) instead of touching a destroyed panel.
//
// SelWavNotifyTarget is what the panel registers in g_hVoicePanelWnd: a notification posted by
// the job becomes WM_VOICE_JOB_NOTIFY in the panel's message window; once that window is gone
// the post is refused and lost without effect.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "common/message_boxes.h"
#include "common/voice_panel_notify.h"
#include "platform/message_window.h"
#include "platform/ui_services.h"

namespace vantor::voicegen {

class SelWavJobBoxes : public common::MessageBoxes {
 public:
  // Made on the panel's thread.
  SelWavJobBoxes(platform::UiServices services, QWidget* owner);
  ~SelWavJobBoxes() override;

  // From any thread: shows the box on the panel's thread and returns once it is closed.
  void showMessage(const std::string& text) override;
  // On the panel's thread: the window the boxes belong to (nullptr: none).
  void setOwner(QWidget* owner) { owner_ = owner; }

 private:
  platform::UiServices services_;
  QPointer<QWidget> owner_;
  platform::MessageWindow* window_;
};

class SelWavNotifyTarget : public common::VoicePanelTarget {
 public:
  explicit SelWavNotifyTarget(platform::HWND panel) : panel_(panel) {}
  bool post(std::uint32_t wParam, std::int32_t lParam) override;

 private:
  platform::HWND panel_;
};

}  // namespace vantor::voicegen
