// Dialog units to pixels. A dialog unit is a quarter of the dialog font's average character
// width horizontally and an eighth of its character height vertically, so a panel keeps its
// layout whatever font the desktop gives it.
#pragma once

#include <QFont>
#include <QRect>

namespace vantor::platform {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

  int x(int units) const { return mulDiv(units, baseX_, 4); }
  int y(int units) const { return mulDiv(units, baseY_, 8); }
  QRect rect(int x0, int y0, int cx, int cy) const { return QRect(x(x0), y(y0), x(cx), y(cy)); }
  int baseX() const { return baseX_; }
  int baseY() const { return baseY_; }

 private:
  // a * b / c rounded to the nearest integer, halves away from zero.
  static int mulDiv(int a, int b, int c);
  int baseX_;
  int baseY_;
};

// The desktop's user-interface font at the given point size (the panels' dialog font).
QFont dialogFont(int pointSize);

}  // namespace vantor::platform
