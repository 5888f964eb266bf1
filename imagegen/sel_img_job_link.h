// The image files panel as its conversion job sees it (ImageJobPanel), across threads. The
// panel fills the inputs before the job starts; the job's calls become messages to the panel's
// window: progress, OK enable and the preview are posted (the pictures travel as copies), a
// message box is sent, so the job waits until the operator has closed it.
//
// The link is shared by the panel and the job's thread. When the panel closes it asks the job
// to stop and its window goes away first: from then on the job's messages are refused, its
// waits return at once and it ends at its next picture, never touching the closed panel.
#pragma once

#include <QRgb>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "imagegen/image_job_panel.h"
#include "platform/message_window.h"

namespace vantor::imagegen {

// The panel's message from its job; wParam says what, lParam carries the value.
inline constexpr platform::MessageCode WM_IMAGE_JOB = platform::WM_USER + 30;
enum ImageJobCode : platform::MessageParam {
  kJobEnableOk = 0,    // lParam: 0 disable, other enable
  kJobProgress = 1,    // lParam: 0..100
  kJobMessage = 2,     // lParam: const JobMessage*, sent
  kJobShowPicture = 3, // lParam: QImage* owned by the receiver, or 0 to clear the preview
  kJobDrawRecord = 4,  // lParam: QImage* (the decoded record), owned by the receiver
  kJobEraseRecord = 5, // lParam: width << 16 | height
};

struct JobMessage {
  MessageKind kind;
  std::string text;
};

class SelImgJobLink : public ImageJobPanel {
 public:
  SelImgJobLink(platform::WindowHandle panel, ImageJobInputs inputs, QRgb background);

  ImageJobInputs inputs() override { return inputs_; }
  void setOkEnabled(bool enabled) override;
  void setProgress(int percent) override;
  void showMessage(MessageKind kind, const std::string& text) override;
  void showPicture(const QImage* picture) override;
  void drawRecord(std::span<const std::uint8_t> record) override;
  void eraseRecord(int width, int height) override;
  void wait(int milliseconds) override;
  bool stopRequested() override { return stop_.load(); }

  // The panel's side.
  void requestStop();
  // The job's thread marks the end of the job. Wait for it only where the panel's thread is
  // not needed (the job may be sending a message box to it).
  void markFinished(int result);
  bool finished() const { return finished_.load(); }
  bool waitFinished(std::chrono::milliseconds timeout);
  int result() const { return result_.load(); }

 private:
  platform::WindowHandle panel_;
  ImageJobInputs inputs_;
  QRgb background_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> result_{-1};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace vantor::imagegen
