// How the voice data panel and its conversion job reach each other across threads.
//
// SelWavJobBoxes shows the job's message boxes on the panel's thread while the job waits. It
// owns its own message window there, so a job that outlives its panel can still show its
// failure (without an owner window) instead of touching a destroyed panel. Once it is quiet
// (the program is quitting) a message goes to standard error instead, so nothing waits for a
// person.
//
// VoiceJobSession is the voice job as the openings of the voice data panel see it. The main
// panel keeps one for its whole life, so the job outlives the panel that started it (Cancel
// leaves it running, as it always has): the session runs at most one job, remembers what the
// job last reported (progress, OK state) and hands each notification on to the panel that is
// open now, if any. A panel opened while the job runs therefore shows it running; which panel
// closes at the job's end is the panel's own business (CSelWavFiles). The session is the target
// the job reports to.
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "common/message_boxes.h"
#include "voicegen/voice_panel_notify.h"
#include "platform/message_window.h"
#include "platform/ui_services.h"
#include "voicegen/voice_conversion_job.h"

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
  // From then on messages go to standard error.
  void setQuiet() { quiet_ = true; }

 private:
  platform::UiServices services_;
  QPointer<QWidget> owner_;
  platform::MessageWindow* window_;
  std::atomic<bool> quiet_{false};
};

class VoiceJobSession {
 public:
  // Made on the panels' thread.
  explicit VoiceJobSession(platform::UiServices services,
                           std::string codecLibrary = codec::CodecLibrary::kFileName);
  ~VoiceJobSession();
  VoiceJobSession(const VoiceJobSession&) = delete;
  VoiceJobSession& operator=(const VoiceJobSession&) = delete;

  // What a panel that opens shows of the job.
  struct Shown {
    bool running = false;  // a job started earlier still runs
    int progress = 0;
    bool okEnabled = true;
  };
  // The panel open now: its window receives the notifications, `owner` owns the job's boxes.
  Shown attach(platform::WindowHandle panel, QWidget* owner);
  // The panel closes; the job, if any, goes on.
  void detach(platform::WindowHandle panel);

  // Starts a job with the panel's settings and "Address" text; false when refused (a job
  // still runs, or the address is no hexadecimal number; the box has been shown).
  bool start(const VoiceJobSettings& settings, const std::string& addressText);
  // The job started last has not ended yet.
  bool running() const { return !job_.finished(); }
  // Asks the job to end after the file it encodes (removing its encoded files); its boxes go
  // to standard error from now on.
  void requestStop();
  VoiceConversionJob& job() { return job_; }
  // The record the voice data panel writes (panels' thread only): the radios' choices and, once
  // a job has started, its list, kept for the next opening. The job works on its own copy.
  VoiceJobSettings& settings() { return settings_; }

 private:
  class Target;
  std::shared_ptr<Target> target_;
  std::shared_ptr<SelWavJobBoxes> boxes_;
  VoiceConversionJob job_;
  VoiceJobSettings settings_;
};

}  // namespace vantor::voicegen
