#include "voicegen/sel_wav_job_link.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cstdio>

namespace vantor::voicegen {

bool PostToVoicePanel(platform::WindowHandle panel, std::uint32_t w, std::int32_t l) {
  return platform::PostMessage(panel, platform::WM_VOICE_JOB_NOTIFY, w, l);
}

SelWavJobLink::SelWavJobLink(platform::UiServices services)
    : services_(services), window_(new platform::MessageWindow(nullptr)) {}

SelWavJobLink::~SelWavJobLink() {
  // The last owner may be the job's thread; the window goes on its own thread.
  if (window_->thread() == QThread::currentThread()) delete window_;
  else window_->deleteLater();
}

void SelWavJobLink::showMessage(const std::string& text) {
  bool shown = false;
  if (!quiet_.load()) {
    platform::SendCall(window_, [this, &text, &shown] {
      if (quiet_.load()) return;  // asked for before the program began to quit
      services_.boxes->show(owner_.data(), text, platform::kAppTitle, platform::kPlainBox);
      shown = true;
    });
  }
  // Quiet, or the box could not be shown: the message stays readable on standard error.
  if (!shown) std::fprintf(stderr, "vantor: voice conversion: %s\n", text.c_str());
}

void SelWavJobLink::setOkEnabled(bool enabled) {
  const std::lock_guard lock(mutex_);
  shown_.okEnabled = enabled;
  PostToVoicePanel(panel_, VOICE_JOB_ENABLE_OK, enabled ? 1 : 0);
}

void SelWavJobLink::setProgress(int percent) {
  const std::lock_guard lock(mutex_);
  shown_.progress = percent;
  PostToVoicePanel(panel_, VOICE_JOB_PROGRESS, percent);
}

void SelWavJobLink::jobFinished(int fileCount) {
  const std::lock_guard lock(mutex_);
  PostToVoicePanel(panel_, VOICE_JOB_FINISHED, fileCount);
}

VoiceJobShown SelWavJobLink::attach(platform::WindowHandle panel, QWidget* owner) {
  owner_ = owner;
  const std::lock_guard lock(mutex_);
  panel_ = panel;
  return shown_;
}

void SelWavJobLink::detach(platform::WindowHandle panel) {
  {
    const std::lock_guard lock(mutex_);
    if (panel_ == panel) panel_ = nullptr;
  }
  owner_ = nullptr;
}

void SelWavJobLink::restart() {
  const std::lock_guard lock(mutex_);
  shown_ = VoiceJobShown{};
}

void SelWavJobLink::setQuiet() {
  quiet_ = true;
  // A box asked for before is answered now (on standard error), not when events run again.
  if (window_->thread() == QThread::currentThread()) QCoreApplication::sendPostedEvents(window_);
}

VoiceJobSession::VoiceJobSession(platform::UiServices services, std::string codecLibrary)
    : link_(std::make_shared<SelWavJobLink>(services)), job_(link_, std::move(codecLibrary)) {}

VoiceJobSession::~VoiceJobSession() {
  // The job may be waiting for a box on this very thread: it is answered on standard error
  // until the job has ended.
  requestStop();
  while (!job_.waitFor(std::chrono::milliseconds(10))) link_->setQuiet();
}

VoiceJobSession::Shown VoiceJobSession::attach(platform::WindowHandle panel, QWidget* owner) {
  Shown shown = link_->attach(panel, owner);
  shown.running = running();
  if (!shown.running) shown = Shown{};  // a finished or failed job leaves a fresh panel
  return shown;
}

void VoiceJobSession::detach(platform::WindowHandle panel) { link_->detach(panel); }

bool VoiceJobSession::start(const VoiceJobSettings& settings, const std::string& addressText) {
  if (running()) {
    link_->showMessage(kJobRunningMessage);
    return false;
  }
  link_->restart();
  return job_.startWithAddressText(settings, addressText);
}

void VoiceJobSession::requestStop() {
  link_->setQuiet();
  job_.requestStop();
}

}  // namespace vantor::voicegen
