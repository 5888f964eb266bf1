#include "voicegen/sel_wav_job_link.h"

#include <QThread>

namespace vantor::voicegen {
namespace {
constexpr platform::UINT WM_JOB_MESSAGE_BOX = platform::WM_USER + 20;
}

SelWavJobBoxes::SelWavJobBoxes(platform::UiServices services, QWidget* owner)
    : services_(services), owner_(owner) {
  window_ = new platform::MessageWindow([this](platform::UINT msg, platform::WPARAM, platform::LPARAM l) {
    if (msg != WM_JOB_MESSAGE_BOX) return platform::LRESULT{0};
    const auto* text = reinterpret_cast<const std::string*>(l);
    services_.boxes->show(owner_.data(), *text, platform::kAppTitle, platform::MB_OK);
    return platform::LRESULT{1};
  });
}

SelWavJobBoxes::~SelWavJobBoxes() {
  // The last owner may be the job's thread; the window goes on its own thread.
  if (window_->thread() == QThread::currentThread()) delete window_;
  else window_->deleteLater();
}

void SelWavJobBoxes::showMessage(const std::string& text) {
  platform::SendMessage(window_, WM_JOB_MESSAGE_BOX, 0, reinterpret_cast<platform::LPARAM>(&text));
}

bool SelWavNotifyTarget::post(std::uint32_t wParam, std::int32_t lParam) {
  return platform::PostMessage(panel_, platform::WM_VOICE_JOB_NOTIFY, wParam, lParam);
}

}  // namespace vantor::voicegen
