#include "imagegen/sel_img_job_link.h"

#include <QImage>

#include "imagegen/record_preview.h"

namespace vantor::imagegen {
namespace {

void deleteImage(platform::MessageValue image) { delete reinterpret_cast<QImage*>(image); }

}  // namespace

SelImgJobLink::SelImgJobLink(platform::WindowHandle panel, ImageJobInputs inputs, QRgb background)
    : panel_(panel), inputs_(std::move(inputs)), background_(background) {}

void SelImgJobLink::setOkEnabled(bool enabled) {
  platform::PostMessage(panel_, WM_IMAGE_JOB, kJobEnableOk, enabled ? 1 : 0);
}

void SelImgJobLink::setProgress(int percent) {
  platform::PostMessage(panel_, WM_IMAGE_JOB, kJobProgress, percent);
}

void SelImgJobLink::showMessage(MessageKind kind, const std::string& text) {
  const JobMessage message{kind, text};
  platform::SendMessage(panel_, WM_IMAGE_JOB, kJobMessage, reinterpret_cast<platform::MessageValue>(&message));
}

void SelImgJobLink::showPicture(const QImage* picture) {
  auto* copy = picture != nullptr ? new QImage(*picture) : nullptr;
  if (!platform::PostMessage(panel_, WM_IMAGE_JOB, kJobShowPicture, reinterpret_cast<platform::MessageValue>(copy),
                             deleteImage)) {
    delete copy;
  }
}

void SelImgJobLink::drawRecord(std::span<const std::uint8_t> record) {
  auto* drawn = new QImage(decodeRecordPicture(record, background_));
  if (!platform::PostMessage(panel_, WM_IMAGE_JOB, kJobDrawRecord, reinterpret_cast<platform::MessageValue>(drawn),
                             deleteImage)) {
    delete drawn;
  }
}

void SelImgJobLink::eraseRecord(int width, int height) {
  platform::PostMessage(panel_, WM_IMAGE_JOB, kJobEraseRecord,
                        static_cast<platform::MessageValue>((width & 0xFFFF) << 16 | (height & 0xFFFF)));
}

void SelImgJobLink::wait(int milliseconds) {
  std::unique_lock lock(mutex_);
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
