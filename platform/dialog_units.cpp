/*
 * Measures the dialog font once into the two bases that DialogUnits scales by, neither below 1.
 */
#include "platform/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>
#include <cstdlib>

namespace vantor::platform {

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics fm(font);
  const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The 52 letters' width divided by 26 is twice the average width, so adding 1 and halving rounds
  // it: 364 px gives 14, then 7.
  baseX_ = (width / 26 + 1) / 2;
  baseY_ = fm.height();
  if (baseX_ < 1) baseX_ = 1;
  if (baseY_ < 1) baseY_ = 1;
}

int DialogUnits::mulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  // Rounds the magnitude: a=-3, b=7, c=4 gives (21+2)/4 = 5, so the result is -5.
  const long long q = (std::llabs(p) + c / 2) / c;
  return static_cast<int>(p < 0 ? -q : q);
}

QFont dialogFont(int pointSize) {
  QFont f = QApplication::font();
  f.setPointSize(pointSize);
  return f;
}

}  // namespace vantor::platform
