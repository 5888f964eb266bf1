/*
 * Paints a progress bar as colour bands between two colours, uncovered from the left up to the
 * position. The part not yet reached shows a background colour framed by a darker line, with an
 * optional outlined percentage over the bar. Setters store the new state and call repaintNow,
 * which paints at once but only while the widget is visible. paintEvent passes the painter to
 * OnPaint. OnPaint picks the normal or the failed colours, draws the gradient through a CMemDC,
 * and then draws the blanks, the frame and the text on top.
 */
#include "widgets/gradient_progress_ctrl.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "widgets/mem_dc.h"

namespace vantor::widgets {
namespace {

// Unpacks a Colour channel by channel into an opaque QColor.
QColor toQColor(Colour c) {
  return QColor(platform::redOf(c), platform::greenOf(c), platform::blueOf(c));
}

// Drawn with an opaque background at the lower bound to blank the centre, where a percentage may
// have been written.
const QString kBlanks(46, QLatin1Char(' '));

}  // namespace

// Read from the application palette on each call: m_clrBkgnd takes it once at construction, and
// each out-of-range paint reads it again.
Colour buttonFaceColour() {
  const QColor c = QApplication::palette().color(QPalette::Active, QPalette::Button);
  return platform::rgb(c.red(), c.green(), c.blue());
}

CGradientProgressCtrl::CGradientProgressCtrl(QWidget* parent)
    : QWidget(parent),
      m_clrStart(platform::rgb(0, 0, 128)),
      m_clrEnd(platform::rgb(0, 0, 255)),
      m_clrBkgnd(buttonFaceColour()),
      m_clrText(platform::rgb(255, 255, 255)) {
  // The bar paints every pixel itself: nothing erases the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void CGradientProgressCtrl::SetRange(int lower, int upper) {
  // A move of the position alone also counts as a change, since the position is always reset to
  // lower: range 0..100 at position 40, set to 0..100 again, repaints at 0.
  const bool changed = lower != m_nLower || upper != m_nUpper || m_nPos != lower;
  m_nUpper = upper;
  m_nLower = lower;
  m_nPos = lower;
  if (changed) repaintNow();
}

void CGradientProgressCtrl::SetPos(int pos) {
  if (pos == m_nPos) return;
  m_nPos = pos;
  repaintNow();
}

void CGradientProgressCtrl::SetFailed(bool failed) {
  if (failed == failed_) return;
  failed_ = failed;
  repaintNow();
}

CGradientProgressCtrl::Colours CGradientProgressCtrl::colours() const {
  if (!failed_) return {m_clrStart, m_clrEnd, m_clrBkgnd};
  return {platform::rgb(96, 0, 0), platform::rgb(224, 32, 32), platform::rgb(255, 208, 208)};
}

void CGradientProgressCtrl::repaintNow() {
  // A hidden bar is not painted now; Qt paints it when it is shown.
  if (isVisible()) repaint();
}

void CGradientProgressCtrl::paintEvent(QPaintEvent*) {
  QPainter dc(this);
  OnPaint(dc);
}

void CGradientProgressCtrl::OnPaint(QPainter& dc) {
  // Every paint is counted, the out-of-range one included.
  ++paintCount_;
  const QRect client(0, 0, width(), height());
  // An out-of-range position draws no gradient and no text, and the frame covers the whole bar
  // because trackLeft is 0.
  if (m_nPos < m_nLower || m_nPos > m_nUpper) {
    const QColor face = toQColor(buttonFaceColour());
    dc.fillRect(client, face);
    DrawTrackFrame(dc, client, 0, face);
    return;
  }
  // The proportion ignores the lower bound. With an upper bound of 0 the quotient is not a
  // number; such a bar counts as not filled.
  const float filled = static_cast<float>(static_cast<double>(m_nPos) / m_nUpper * client.width());
  const int filledWidth = std::isfinite(filled) ? static_cast<int>(filled) : 0;
  const Colours paint = colours();
  // The unreached part may begin to the right of the filled width, because the last band drawn is
  // always drawn whole.
  const int trackLeft = DrawGradient(dc, client, filledWidth, paint);

  if (m_nPos == m_nLower) {
    dc.setBackgroundMode(Qt::OpaqueMode);
    dc.setBackground(toQColor(paint.background));
    dc.setPen(toQColor(paint.background));
    dc.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, kBlanks);
  }
  DrawTrackFrame(dc, client, trackLeft, toQColor(paint.background));
  if (m_bShowPercent) {
    // The percentage also ignores the lower bound: position 50 with upper 200 shows "25%" whatever
    // lower is.
    DrawPercent(dc, client, QString::asprintf("%.0f%%", static_cast<double>(m_nPos) * 100.0 / m_nUpper));
  }
}

void CGradientProgressCtrl::DrawPercent(QPainter& dc, const QRect& client, const QString& text) {
  // The outline takes the other end of the grey scale from the text colour: the text then
  // stands out from a band or background of its own lightness.
  const QColor colour = toQColor(m_clrText);
  // Luma with the 0.299/0.587/0.114 weights scaled by 1000; text of luma 128 or more counts as
  // light, so white text gets a black outline.
  const bool light = 299 * colour.red() + 587 * colour.green() + 114 * colour.blue() >= 128 * 1000;
  dc.setBackgroundMode(Qt::TransparentMode);
  dc.setPen(light ? Qt::black : Qt::white);
  // Eight copies shifted by one pixel in each direction form the outline, and the text itself is
  // then drawn over them.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (dx != 0 || dy != 0) dc.drawText(client.translated(dx, dy), Qt::AlignCenter | Qt::TextSingleLine, text);
  dc.setPen(colour);
  dc.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void CGradientProgressCtrl::DrawTrackFrame(QPainter& dc, const QRect& client, int trackLeft, QColor track) {
  // Nothing is framed when the bands fill the whole width or the bar is under 2 pixels wide or
  // high.
  if (trackLeft >= client.width() || client.width() < 2 || client.height() < 2) return;
  // darker(165) divides the colour's value by 1.65, since Qt takes the factor as a percentage.
  const QColor frame = track.darker(165);
  const int right = client.width() - 1, bottom = client.height() - 1;
  dc.fillRect(QRect(QPoint(trackLeft, 0), QPoint(right, 0)), frame);
  dc.fillRect(QRect(QPoint(trackLeft, bottom), QPoint(right, bottom)), frame);
  dc.fillRect(QRect(QPoint(right, 0), QPoint(right, bottom)), frame);
  // The left edge is framed only when no band is left showing, that is when trackLeft is 0.
  if (trackLeft == 0) dc.fillRect(QRect(QPoint(0, 0), QPoint(0, bottom)), frame);
}

int CGradientProgressCtrl::DrawGradient(QPainter& target, const QRect& client, int filledWidth,
                                        const Colours& colours) {
  CMemDC mem(target, client);
  QPainter& dc = mem.dc();
  const QColor background = toQColor(colours.background);

  const int r0 = platform::redOf(colours.start), g0 = platform::greenOf(colours.start),
            b0 = platform::blueOf(colours.start);
  const int dr = platform::redOf(colours.end) - r0, dg = platform::greenOf(colours.end) - g0,
            db = platform::blueOf(colours.end) - b0;
  // One band per unit step of the channel that changes most: start (0,0,128) to end (0,0,255)
  // gives 127 bands.
  const int bands = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
  if (bands == 0) {
    // Equal colours give no band: the bar shows its background.
    dc.fillRect(client, background);
    return 0;
  }
  // On a 254-pixel bar with 127 bands, each band is 2 pixels wide and the blue channel rises by 1
  // per band.
  const float bandWidth = static_cast<float>(client.width()) / static_cast<float>(bands);
  const float stepR = static_cast<float>(dr) / static_cast<float>(bands);
  const float stepG = static_cast<float>(dg) / static_cast<float>(bands);
  const float stepB = static_cast<float>(db) / static_cast<float>(bands);

  for (int i = 0;; ++i) {
    // Both edges are truncated products of one float width, so the bands tile the bar without gaps
    // even when the width does not divide evenly.
    const int left = static_cast<int>(static_cast<float>(i) * bandWidth);
    const int right = static_cast<int>(static_cast<float>(i + 1) * bandWidth);
    const QColor colour(static_cast<int>(static_cast<float>(r0) + static_cast<float>(i) * stepR),
                        static_cast<int>(static_cast<float>(g0) + static_cast<float>(i) * stepG),
                        static_cast<int>(static_cast<float>(b0) + static_cast<float>(i) * stepB));
    // Rectangles are right- and bottom-exclusive, as the fill of the platform draws them.
    dc.fillRect(QRect(QPoint(left, 0), QPoint(right - 1, client.height())), colour);
    // An empty bar draws the first band and then covers the whole bar with the background, so the
    // caller frames the left edge too.
    if (filledWidth == 0) {
      dc.fillRect(client, background);
      return 0;
    }
    // The first band whose right edge passes the filled width is drawn whole. With 2-pixel bands
    // and a filled width of 5, bands 0-2 are drawn and the background starts at 6.
    if (right > filledWidth) {
      dc.fillRect(QRect(QPoint(right, 0), QPoint(client.right(), client.height() - 1)), background);
      return right;
    }
    // A full bar returns the whole width, so DrawTrackFrame draws no frame.
    if (i + 1 == bands) return client.width();
  }
}

}  // namespace vantor::widgets
