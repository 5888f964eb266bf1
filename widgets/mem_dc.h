// An off-screen drawing surface: drawing goes into a picture of the target's clip rectangle,
// which is copied to the target in one piece when the surface goes away. On a printer the
// surface draws straight into the target.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <optional>

namespace vantor::widgets {

class CMemDC {
 public:
  // `clip`: the rectangle of the target to cover, in the target's coordinates.
  CMemDC(QPainter& target, const QRect& clip);
  ~CMemDC();
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;

  // The surface to draw on, in the target's coordinates.
  QPainter& dc() { return offscreen_ ? *painter_ : target_; }
  bool isOffscreen() const { return offscreen_; }

 private:
  QPainter& target_;
  QRect clip_;
  bool offscreen_;
  QImage image_;
  std::optional<QPainter> painter_;
};

}  // namespace vantor::widgets
