/*
 * Draws the program's pictures with QPainter rather than loading them. The USB faces share one
 * plug drawing on different backgrounds, and the icon is drawn at three sizes from one 32-unit
 * design.
 */
#include "app/pictures.h"

#include <QPainter>
#include <QPainterPath>

#include "app/resource_ids.h"

namespace vantor::app {
namespace {

QImage plug(const QColor& background) {
  QImage img(kUsbPictureWidth, kUsbPictureHeight, QImage::Format_RGB888);
  img.fill(background);
  QPainter p(&img);
  // Antialiasing stays off so the one-pixel outlines land on whole pixels of the small fixed-size
  // face.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  // Cable from the left, plug body, metal shell with its two contact windows.
  p.fillRect(QRect(2, 16, 9, 5), Qt::black);
  p.drawRect(QRect(11, 11, 16, 14));
  p.drawRect(QRect(27, 13, 20, 10));
  p.fillRect(QRect(31, 16, 4, 4), Qt::black);
  p.fillRect(QRect(39, 16, 4, 4), Qt::black);
  // The USB trident on the body.
  p.drawLine(14, 18, 24, 18);
  p.drawLine(17, 18, 19, 14);
  p.drawLine(19, 14, 22, 14);
  p.drawLine(17, 18, 19, 22);
  p.drawLine(19, 22, 22, 22);
  return img;
}

}  // namespace

QImage usbPicture(int id) {
  switch (id) {
    case IDB_USB_ABSENT_A:
    case IDB_USB_ABSENT_B:
      return plug(QColor(255, 201, 14));
    case IDB_USB_PRESENT:
      return plug(QColor(181, 230, 29));
    default:
      return QImage();
  }
}

QIcon applicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QImage img(size, size, QImage::Format_ARGB32);
    // Filling with transparent on an ARGB32 image leaves the corners around the rounded body
    // see-through.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Scaling by size/32 fits the 32-unit drawing to each size: at 16 pixels the body's 6..26 span
    // becomes 3..13.
    p.scale(size / 32.0, size / 32.0);
    // A GPS unit with a blue arrow going into it.
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(60, 60, 70));
    p.drawRoundedRect(QRectF(6, 10, 20, 20), 3, 3);
    p.setBrush(QColor(181, 230, 29));
    p.drawRect(QRectF(9, 13, 14, 10));
    QPainterPath arrow;
    arrow.moveTo(13, 1);
    arrow.lineTo(19, 1);
    arrow.lineTo(19, 7);
    arrow.lineTo(23, 7);
    // The arrow's tip at y 15 reaches into the screen, which starts at y 13.
    arrow.lineTo(16, 15);
    arrow.lineTo(9, 7);
    arrow.lineTo(13, 7);
    arrow.closeSubpath();
    p.setBrush(QColor(0, 0, 255));
    p.drawPath(arrow);
    // The painter is ended so the drawing is complete before the image is copied into a pixmap.
    p.end();
    icon.addPixmap(QPixmap::fromImage(img));
  }
  return icon;
}

}  // namespace vantor::app
