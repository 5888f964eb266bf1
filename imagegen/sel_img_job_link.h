// The image files panel as its conversion job sees it (ImageJobPanel), across threads. The
// panel fills the inputs before the job starts; the job's calls become calls on the panel's
// thread: progress, OK enable and the preview are posted (the pictures travel as copies), a
// message box is sent, so the job waits until the operator has closed it.
//
// The link is shared by the panel and the job's thread. When the panel closes it asks the job
// to stop and its window goes away first: from then on the job's messages are refused, its
// waits return at once and it ends at its next picture, never touching the closed panel.
#pragma once

#include <QImage>
#include <QRgb>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "imagegen/image_job_panel.h"
#include "platform/message_window.h"

namespace vantor::imagegen {

// What the panel shows of its job. Called on the panel's thread only, and only while the
// panel's window exists.
class ImageJobView {
 public:
  virtual ~ImageJobView() = default;
  virtual void jobOkEnabled(bool enabled) = 0;
  virtual void jobProgress(int percent) = 0;
  virtual void jobMessage(const std::string& text) = 0;
  virtual void jobPicture(const QImage& picture) = 0;  // a null picture clears the preview
  virtual void jobEraseArea(int width, int height) = 0;
};

class SelImgJobLink : public ImageJobPanel {
 public:
  SelImgJobLink(platform::WindowHandle panel, ImageJobView* view, ImageJobInputs inputs, QRgb background);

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
  ImageJobView* view_;
  ImageJobInputs inputs_;
  QRgb background_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> result_{-1};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace vantor::imagegen
