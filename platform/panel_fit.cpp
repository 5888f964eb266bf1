#include "platform/panel_fit.h"

#include <QApplication>
#include <QScrollBar>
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
