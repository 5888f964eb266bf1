#include "voicegen/sel_wav_job_link.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cstdio>

namespace vantor::voicegen {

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

template <typename Call>
void SelWavJobLink::postToView(Call call) {
  // The view goes with its window: a call that comes after is dropped, never run.
  if (view_ != nullptr) platform::PostCall(panel_, [view = view_, call = std::move(call)] { call(*view); });
}

void SelWavJobLink::setOkEnabled(bool enabled) {
  const std::lock_guard lock(mutex_);
  shown_.okEnabled = enabled;
  postToView([enabled](VoiceJobView& view) { view.jobOkEnabled(enabled); });
}

void SelWavJobLink::setProgress(int percent) {
  const std::lock_guard lock(mutex_);
  shown_.progress = percent;
  postToView([percent](VoiceJobView& view) { view.jobProgress(percent); });
}

void SelWavJobLink::jobFinished(int fileCount) {
  const std::lock_guard lock(mutex_);
  postToView([fileCount](VoiceJobView& view) { view.jobFinished(fileCount); });
}

VoiceJobShown SelWavJobLink::attach(platform::WindowHandle panel, VoiceJobView* view, QWidget* owner) {
  owner_ = owner;
  const std::lock_guard lock(mutex_);
  panel_ = panel;
  view_ = view;
  return shown_;
}

void SelWavJobLink::detach(platform::WindowHandle panel) {
  {
    const std::lock_guard lock(mutex_);
    if (panel_ == panel) {
      panel_ = nullptr;
      view_ = nullptr;
    }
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

VoiceJobSession::Shown VoiceJobSession::attach(platform::WindowHandle panel, VoiceJobView* view, QWidget* owner) {
  Shown shown = link_->attach(panel, view, owner);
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
