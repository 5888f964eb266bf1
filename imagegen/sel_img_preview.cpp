/*
 * Keeps one RGB32 copy of the last picture set and paints it over a background fill from the
 * top-left corner. SetImage and EraseArea change that copy and repaint at once.
 */
#include "imagegen/sel_img_preview.h"

#include <QPainter>

namespace vantor::imagegen {

SelImgPreview::SelImgPreview(QWidget* parent) : QWidget(parent) {}

void SelImgPreview::SetImage(const QImage& picture) {
  picture_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
  if (!picture_.isNull()) {
    // Grows to fit the picture but never shrinks, so a smaller picture leaves background around
    // it.
    resize(std::max(width(), picture_.width()), std::max(height(), picture_.height()));
  }
  repaint();
}

void SelImgPreview::EraseArea(int width, int height) {
  if (picture_.isNull()) return;
  QPainter painter(&picture_);
  // Paints into the kept picture itself, so the erased part stays erased on later repaints.
  painter.fillRect(QRect(0, 0, width, height), QColor::fromRgb(background()));
  painter.end();
  repaint();
}

QRgb SelImgPreview::background() const { return palette().color(QPalette::Window).rgb(); }

void SelImgPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
}

}  // namespace vantor::imagegen
