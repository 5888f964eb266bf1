/*
 * Keeps a status list on its newest line unless the operator has scrolled up, and turns plain Left
 * and Right into horizontal scrolling.
 */
#include "platform/status_list.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace vantor::platform {

void appendFollowing(QListWidget& list, QListWidgetItem* item) {
  QScrollBar* bar = list.verticalScrollBar();
  // Measured before adding, so only a list already at its bottom follows the new line.
  const bool follow = bar->value() >= bar->maximum();
  list.addItem(item);
  if (follow) list.scrollToBottom();
}

void StatusList::keyPressEvent(QKeyEvent* e) {
  // The keypad modifier is ignored, so keypad arrows count as plain.
  const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
    horizontalScrollBar()->triggerAction(e->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                  : QAbstractSlider::SliderSingleStepAdd);
    e->accept();
    return;
  }
  QListWidget::keyPressEvent(e);
}

}  // namespace vantor::platform
