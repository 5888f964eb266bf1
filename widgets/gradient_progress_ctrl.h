// CGradientProgressCtrl: a progress bar that paints a colour gradient from m_clrStart at the
// left edge to m_clrEnd at the right edge, uncovered from the left as the position grows; the
// rest of the bar shows m_clrBkgnd, and the percentage may be written across the middle.
//
// Painting:
//   position outside lower..upper   the whole bar in the button-face colour, no text
//   otherwise                        filled width = trunc(float(pos / upper * width));
//                                    bands = largest per-channel |end - start|; band i spans
//                                    trunc(i * w) .. trunc((i + 1) * w) with w = float(width /
//                                    bands), colour trunc(start + i * float(d / bands)); bands
//                                    are drawn up to and including the one whose right edge
//                                    passes the filled width, the rest is m_clrBkgnd
//   filled width 0                   the bar is m_clrBkgnd
//   start colour == end colour       the bar is m_clrBkgnd
//   position == lower                46 blanks in m_clrBkgnd on m_clrBkgnd clear the text area
//   m_bShowPercent                   "%.0f%%" of pos * 100 / upper in m_clrText, centred, with a
//                                    one-pixel outline in black (light text) or white (dark
//                                    text), so it reads on every band and on the background
//   the part not reached             framed (top, bottom, right; the left edge too while the
//                                    bar is empty) in a darker shade of its colour, so an idle
//                                    bar is seen on a panel of the same colour
//   failed (SetFailed)               the same drawing in reds: the gradient from dark red to
//                                    red, the part not reached pale red, so a failed slot is
//                                    seen at a glance, also one that sent nothing
//
// A change of position repaints at once (synchronously); setting the same position again
// paints nothing.
#pragma once

#include <QWidget>

#include "platform/window_messages.h"

namespace vantor::widgets {

using platform::Colour;

class CGradientProgressCtrl : public QWidget {
 public:
  explicit CGradientProgressCtrl(QWidget* parent = nullptr);

  void SetRange(int lower, int upper);
  void SetPos(int pos);
  int GetPos() const { return m_nPos; }
  // Marks the bar as the bar of something that failed (or clears the mark); repaints.
  void SetFailed(bool failed);
  bool IsFailed() const { return failed_; }
  void GetRange(int& lower, int& upper) const {
    lower = m_nLower;
    upper = m_nUpper;
  }
  // How many times the bar has painted itself (for the tests and the benchmark).
  long paintCount() const { return paintCount_; }

  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nPos = 0;
  Colour m_clrStart;
  Colour m_clrEnd;
  Colour m_clrBkgnd;
  Colour m_clrText;
  bool m_bShowPercent = false;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  // The colours a paint uses: the fields', or their reds while the bar is marked failed.
  struct Colours {
    Colour start, end, background;
  };
  Colours colours() const;
  void OnPaint(QPainter& dc);
  // Returns where the background begins (the right edge of the last band drawn).
  int DrawGradient(QPainter& dc, const QRect& client, int filledWidth, const Colours& colours);
  void DrawTrackFrame(QPainter& dc, const QRect& client, int trackLeft, QColor track);
  void DrawPercent(QPainter& dc, const QRect& client, const QString& text);
  void repaintNow();

  long paintCount_ = 0;
  bool failed_ = false;
};

// The system's button-face colour, as a Colour.
Colour buttonFaceColour();

}  // namespace vantor::widgets
