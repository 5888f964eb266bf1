#include "voicegen/sel_wav_job_link.h"

#include <QThread>
#include <cstdio>

namespace vantor::voicegen {

SelWavJobBoxes::SelWavJobBoxes(platform::UiServices services, QWidget* owner)
    : services_(services), owner_(owner), window_(new platform::MessageWindow(nullptr)) {}

SelWavJobBoxes::~SelWavJobBoxes() {
  // The last owner may be the job's thread; the window goes on its own thread.
  if (window_->thread() == QThread::currentThread()) delete window_;
  else window_->deleteLater();
}

void SelWavJobBoxes::showMessage(const std::string& text) {
  bool shown = false;
  if (!quiet_.load()) {
    platform::SendCall(window_, [this, &text, &shown] {
      if (quiet_.load()) return;  // queued before the program began to quit
      services_.boxes->show(owner_.data(), text, platform::kAppTitle, platform::kPlainBox);
      shown = true;
    });
  }
  // Quiet, or the box could not be shown: the message stays readable on standard error.
  if (!shown) std::fprintf(stderr, "vantor: voice conversion: %s\n", text.c_str());
}

// The target the session's job reports to: it remembers the job's last report and passes each
// one on to the panel open now. Kept apart from the session, so a worker's post never keeps the
// session (and the job's thread with it) alive.
class VoiceJobSession::Target : public voicegen::VoicePanelTarget {
 public:
  bool post(std::uint32_t wParam, std::int32_t lParam) override {
    std::lock_guard lock(mutex_);
    if (wParam == VOICE_JOB_PROGRESS) shown_.progress = lParam;
    if (wParam == VOICE_JOB_ENABLE_OK) shown_.okEnabled = lParam != 0;
    return platform::PostMessage(panel_, platform::WM_VOICE_JOB_NOTIFY, wParam, lParam);
  }
  Shown attach(platform::WindowHandle panel) {
    std::lock_guard lock(mutex_);
    panel_ = panel;
    return shown_;
  }
  void detach(platform::WindowHandle panel) {
    std::lock_guard lock(mutex_);
    if (panel_ == panel) panel_ = nullptr;
  }
  void restart() {
    std::lock_guard lock(mutex_);
    shown_ = Shown{};
  }

 private:
  std::mutex mutex_;
  platform::WindowHandle panel_ = nullptr;
  Shown shown_;
};

VoiceJobSession::VoiceJobSession(platform::UiServices services, std::string codecLibrary)
    : target_(std::make_shared<Target>()),
      boxes_(std::make_shared<SelWavJobBoxes>(services, nullptr)),
      job_(boxes_, target_, std::move(codecLibrary)) {}

VoiceJobSession::~VoiceJobSession() = default;

VoiceJobSession::Shown VoiceJobSession::attach(platform::WindowHandle panel, QWidget* owner) {
  boxes_->setOwner(owner);
  Shown shown = target_->attach(panel);
  shown.running = running();
  if (!shown.running) shown = Shown{};  // a finished or failed job leaves a fresh panel
  return shown;
}

void VoiceJobSession::detach(platform::WindowHandle panel) {
  target_->detach(panel);
  boxes_->setOwner(nullptr);
}

bool VoiceJobSession::start(const VoiceJobSettings& settings, const std::string& addressText) {
  if (running()) {
    boxes_->showMessage(kJobRunningMessage);
    return false;
  }
  target_->restart();
  return job_.startWithAddressText(settings, addressText);
}

void VoiceJobSession::requestStop() {
  boxes_->setQuiet();
  job_.requestStop();
}

}  // namespace vantor::voicegen
