#include "app/panel_quit.h"

#include <QApplication>
#include <QWidget>

namespace vantor::app {
namespace {
constexpr int kQuitCheckMs = 50;
}  // namespace

PanelQuit::PanelQuit(QWidget& panel, std::function<bool()> stillRunning)
    : panel_(panel), stillRunning_(std::move(stillRunning)) {
  timer_.setInterval(kQuitCheckMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
}

bool PanelQuit::begin() {
  if (state_ != State::Open) return false;
  state_ = State::Stopping;
  // The timer closes the panel once everything has ended, even when that is already so: this
  // may run inside the panel's own close event, where a second close would be ignored.
  timer_.start();
  return true;
}

void PanelQuit::check() {
  if (state_ != State::Stopping) return;
  if (terminating_) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != &panel_) modal->close();
  }
  if (stillRunning_()) return;
  timer_.stop();
  state_ = State::Closing;
  panel_.close();
}

}  // namespace vantor::app
