#include "platform/bitmap_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace vantor::platform {

CBitmapButton::CBitmapButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
  setText(caption);
}

void CBitmapButton::LoadBitmaps(const QImage& face) { face_ = face; }

void CBitmapButton::SizeToContent() {
  if (!face_.isNull()) resize(face_.size());
}

void CBitmapButton::RedrawWindow() { repaint(); }

QSize CBitmapButton::sizeHint() const { return face_.isNull() ? QSize(40, 21) : face_.size(); }

void CBitmapButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (face_.isNull()) {
    // No picture loaded: a push button showing its caption.
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    if (isDown()) option.state |= QStyle::State_Sunken;
    else option.state |= QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
    return;
  }
  // A disabled bitmap button without a disabled face shows its normal face.
  p.drawImage(0, 0, face_);
}

}  // namespace vantor::platform
