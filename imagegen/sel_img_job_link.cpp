/*
 * Turns each job call into a call on the panel's thread through the panel's window: display
 * changes are posted and only the message is sent. The stop flag, the finished flag and the result
 * share one mutex and condition variable, so wait and waitFinished wake as soon as requestStop or
 * markFinished runs.
 */
#include "imagegen/sel_img_job_link.h"

#include "imagegen/record_preview.h"

namespace vantor::imagegen {

SelImgJobLink::SelImgJobLink(platform::WindowHandle panel, ImageJobView* view, ImageJobInputs inputs,
                             QRgb background)
    : panel_(panel), view_(view), inputs_(std::move(inputs)), background_(background) {}

void SelImgJobLink::setOkEnabled(bool enabled) {
  platform::PostCall(panel_, [view = view_, enabled] { view->jobOkEnabled(enabled); });
}

void SelImgJobLink::setProgress(int percent) {
  platform::PostCall(panel_, [view = view_, percent] { view->jobProgress(percent); });
}

void SelImgJobLink::showMessage(MessageKind, const std::string& text) {
  // Sent, not posted, so the job's thread stays here until the call has run, which is what lets
  // text be captured by reference.
  platform::SendCall(panel_, [view = view_, &text] { view->jobMessage(text); });
}

void SelImgJobLink::showPicture(const QImage* picture) {
  platform::PostCall(panel_, [view = view_, copy = picture != nullptr ? *picture : QImage()] {
    view->jobPicture(copy);
  });
}

void SelImgJobLink::drawRecord(std::span<const std::uint8_t> record) {
  // The record is decoded on the job's thread, so only the finished picture crosses to the panel.
  platform::PostCall(panel_, [view = view_, drawn = decodeRecordPicture(record, background_)] {
    view->jobPicture(drawn);
  });
}

void SelImgJobLink::eraseRecord(int width, int height) {
  platform::PostCall(panel_, [view = view_, width, height] { view->jobEraseArea(width, height); });
}

void SelImgJobLink::wait(int milliseconds) {
  std::unique_lock lock(mutex_);
  // Sleeps up to the given time, but returns at once when a stop is requested; the predicate also
  // covers a stop set before the wait began.
  changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stop_.load(); });
}

void SelImgJobLink::requestStop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
}

void SelImgJobLink::markFinished(int result) {
  {
    // Both values are set under the mutex, so a waitFinished that has just checked the flag cannot
    // miss the notify.
    std::lock_guard lock(mutex_);
    result_ = result;
    finished_ = true;
  }
  changed_.notify_all();
}

bool SelImgJobLink::waitFinished(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return finished_.load(); });
}

}  // namespace vantor::imagegen
