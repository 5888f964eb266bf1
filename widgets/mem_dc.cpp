#include "widgets/mem_dc.h"

#include <QPaintDevice>

namespace vantor::widgets {

CMemDC::CMemDC(QPainter& target, const QRect& clip)
    : target_(target),
      clip_(clip),
      offscreen_(target.device() == nullptr || target.device()->devType() != QInternal::Printer) {
  if (!offscreen_) return;
  image_ = QImage(clip_.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  // Left as black where nothing is drawn, as a fresh compatible bitmap would be.
  image_.fill(Qt::black);
  painter_.emplace(&image_);
  painter_->setWindow(clip_);  // target coordinates land in the picture
  painter_->setViewport(QRect(QPoint(0, 0), clip_.size()));
  painter_->setFont(target.font());
}

CMemDC::~CMemDC() {
  if (!offscreen_) return;
  painter_.reset();
  target_.drawImage(clip_.topLeft(), image_);
}

}  // namespace vantor::widgets
