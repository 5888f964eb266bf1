#include "platform/panel_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>

namespace vantor::platform {

QSize fittedViewSize(QSize content, QSize room, int scrollBar) {
  bool scrollsDown = false, scrollsAcross = false;
  // Twice: the second pass sees the scroll bar the first one added.
  for (int pass = 0; pass < 2; ++pass) {
    const int width = content.width() + (scrollsDown ? scrollBar : 0);
    const int height = content.height() + (scrollsAcross ? scrollBar : 0);
    scrollsDown = height > room.height();
    scrollsAcross = width > room.width();
  }
  const int width = content.width() + (scrollsDown ? scrollBar : 0);
  const int height = content.height() + (scrollsAcross ? scrollBar : 0);
  return QSize(std::min(width, std::max(room.width(), 0)), std::min(height, std::max(room.height(), 0)));
}

void keepFrameOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr || !window.isVisible()) return;
  const QRect room = screen->availableGeometry();
  const QRect outer = window.frameGeometry();
  const int x = std::clamp(outer.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
  const int y = std::clamp(outer.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
  if (x != outer.x() || y != outer.y()) window.move(x, y);
}

namespace {

// Runs a fit when the window is shown, when it goes to another screen, and when the window
// manager places it (until its frame is known): a window the operator moves later stays where
// it is put.
class FitOnPlacement : public QObject {
 public:
  FitOnPlacement(QWidget& window, std::function<void()> fit)
      : QObject(&window), window_(window), fit_(std::move(fit)) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (busy_) return false;
    if (e->type() == QEvent::Show && !e->spontaneous()) {
      placing_ = true;
      run();
      if (QWindow* handle = window_.windowHandle(); handle && !screenWatched_) {
        screenWatched_ = true;
        QObject::connect(handle, &QWindow::screenChanged, this, [this] { run(); });
      }
    } else if (e->type() == QEvent::Move && placing_ && window_.isVisible()) {
      const QScreen* screen = window_.screen();
      if (screen && !screen->availableGeometry().contains(window_.frameGeometry())) run();
      if (window_.windowHandle() && !window_.windowHandle()->frameMargins().isNull()) placing_ = false;
    }
    return false;
  }

 private:
  void run() {
    busy_ = true;
    fit_();
    busy_ = false;
  }
  QWidget& window_;
  std::function<void()> fit_;
  bool busy_ = false;
  bool placing_ = false;
  bool screenWatched_ = false;
};

}  // namespace

void fitOnPlacement(QWidget& window, std::function<void()> fit) { new FitOnPlacement(window, std::move(fit)); }

void fitWhenShown(QWidget& window) {
  fitOnPlacement(window, [&window] {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    const QSize room = screen->availableGeometry().size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    if (window.width() > room.width() || window.height() > room.height())
      window.resize(window.size().boundedTo(room).expandedTo(window.minimumSizeHint().boundedTo(room)));
    keepFrameOnScreen(window);
  });
}

PanelScrollArea::PanelScrollArea(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFocusPolicy(Qt::NoFocus);
  QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMovedTo(now); });
}

namespace {

// Scrolls `bar` so that lo..hi shows with `margin` pixels around it in a page of `page` pixels,
// or from its start when it does not fit.
void bringIntoView(QScrollBar* bar, int lo, int hi, int margin, int page) {
  if (hi - lo + 2 * margin > page) {
    bar->setValue(lo);
    return;
  }
  if (lo - margin < bar->value()) bar->setValue(lo - margin);
  else if (hi + margin > bar->value() + page) bar->setValue(hi + margin - page);
}

}  // namespace

void PanelScrollArea::focusMovedTo(QWidget* now) {
  if (now == nullptr || widget() == nullptr || !widget()->isAncestorOf(now)) return;
  // The whole control, with a few pixels around it so its frame shows too (not only the text
  // cursor of an edit, as the toolkit's own scrolling would).
  constexpr int kMargin = 4;
  const QRect area(now->mapTo(widget(), QPoint(0, 0)), now->size());
  bringIntoView(horizontalScrollBar(), area.left(), area.right() + 1, kMargin, viewport()->width());
  bringIntoView(verticalScrollBar(), area.top(), area.bottom() + 1, kMargin, viewport()->height());
}

}  // namespace vantor::platform
