// How the voice data panel and its conversion job reach each other across threads.
//
// SelWavJobLink is the job's panel (VoiceJobPanel) as the voice data panel sees it. The job's
// reports become typed calls on the panel open now, if any (VoiceJobView), posted to its window,
// and the link remembers the last of them, so a panel that opens while the job runs shows it
// running. The job's message boxes are shown on the panel's thread while the job waits; the link
// owns its own message window there, so a job that outlives its panel can still show its failure
// (without an owner window) instead of touching a destroyed panel. Once it is quiet (the program
// is quitting) a message goes to standard error instead, so nothing waits for a person.
//
// VoiceJobSession is the voice job as the openings of the voice data panel see it. The main
// panel keeps one for its whole life, so the job outlives the panel that started it (Cancel
// leaves it running, as it always has): the session runs at most one job and hands its reports
// to the panel that is open now. Which panel closes at the job's end is the panel's own business
// (CSelWavFiles).
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/message_window.h"
#include "platform/ui_services.h"
#include "voicegen/voice_conversion_job.h"
#include "voicegen/voice_job_panel.h"

namespace vantor::voicegen {

// What the voice data panel shows of its job's reports. Called on the panel's thread only, and
// only while the panel's window exists.
class VoiceJobView {
 public:
  virtual ~VoiceJobView() = default;
  virtual void jobOkEnabled(bool enabled) = 0;
  virtual void jobProgress(int percent) = 0;  // 0..100
  // The package and its table are in place; `fileCount` files were converted.
  virtual void jobFinished(int fileCount) = 0;
};

// What a panel that opens shows of the voice job.
struct VoiceJobShown {
  bool running = false;  // a job started earlier still runs
  int progress = 0;
  bool okEnabled = true;
};

class SelWavJobLink : public VoiceJobPanel {
 public:
  // Made on the panels' thread.
  explicit SelWavJobLink(platform::UiServices services);
  ~SelWavJobLink() override;

  // From the job's thread.
  void showMessage(const std::string& text) override;
  void setOkEnabled(bool enabled) override;
  void setProgress(int percent) override;
  void jobFinished(int fileCount) override;

  // On the panels' thread: the panel open now (`view` shows the reports, posted to its window
  // `panel`; `owner` owns the boxes), and what the job has reported so far.
  VoiceJobShown attach(platform::WindowHandle panel, VoiceJobView* view, QWidget* owner);
  void detach(platform::WindowHandle panel);
  // A new job starts: nothing reported yet.
  void restart();
  // From then on messages go to standard error; a box the job has asked for meanwhile is
  // answered there at once (panels' thread).
  void setQuiet();

 private:
  platform::UiServices services_;
  QPointer<QWidget> owner_;
  platform::MessageWindow* window_;
  std::atomic<bool> quiet_{false};
  std::mutex mutex_;
  platform::WindowHandle panel_ = nullptr;
  VoiceJobView* view_ = nullptr;
  VoiceJobShown shown_;

  // Posts `call` on the attached view, if any (the lock held).
  template <typename Call>
  void postToView(Call call);
};

class VoiceJobSession {
 public:
  // Made on the panels' thread.
  explicit VoiceJobSession(platform::UiServices services,
                           std::string codecLibrary = codec::CodecLibrary::kFileName);
  // A job still running is asked to stop and waited for (its boxes go to standard error).
  ~VoiceJobSession();
  VoiceJobSession(const VoiceJobSession&) = delete;
  VoiceJobSession& operator=(const VoiceJobSession&) = delete;

  using Shown = VoiceJobShown;
  // The panel open now: `view` shows the reports (on the window `panel`), `owner` owns the
  // job's boxes.
  Shown attach(platform::WindowHandle panel, VoiceJobView* view, QWidget* owner);
  // The panel closes; the job, if any, goes on.
  void detach(platform::WindowHandle panel);

  // Starts a job with the panel's settings and "Address" text; false when refused (a job
  // still runs, or the address is no hexadecimal number; the box has been shown).
  bool start(const VoiceJobSettings& settings, const std::string& addressText);
  // The job started last has not ended yet.
  bool running() const { return job_.running(); }
  // Asks the job to end after the file it encodes (removing its encoded files); its boxes go
  // to standard error from now on.
  void requestStop();
  VoiceConversionJob& job() { return job_; }
  // The record the voice data panel writes (panels' thread only): the radios' choices and, once
  // a job has started, its list, kept for the next opening. The job works on its own copy.
  VoiceJobSettings& settings() { return settings_; }

 private:
  std::shared_ptr<SelWavJobLink> link_;
  VoiceConversionJob job_;
  VoiceJobSettings settings_;
};

}  // namespace vantor::voicegen
