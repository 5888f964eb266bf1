/*
 * ReportEdit keeps the last text set, with its "\r\n" line ends, in shadow_ and shows it with
 * every '\r' removed; text() returns the shadow as long as the view still matches it, and
 * otherwise rebuilds the line ends from what the operator typed. PathLabel draws its own text, cut
 * in the middle to fit its width.
 */
#include "headergen/header_gen_dlg_widgets.h"

#include <QPainter>
#include <QScrollBar>

namespace vantor::headergen {
namespace {

QString forView(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    if (c != '\r') shown += c;
  }
  return QString::fromLocal8Bit(shown.data(), static_cast<qsizetype>(shown.size()));
}

}  // namespace

ReportEdit::ReportEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

std::string ReportEdit::text() const {
  const QString shown = toPlainText();
  // While the view still equals the shadow, the shadow is returned as it was, so a lone '\r' that
  // the view drops is not lost.
  if (shown == forView(shadow_)) return shadow_;
  const std::string typed = shown.toLocal8Bit().toStdString();
  std::string out;
  out.reserve(typed.size() + typed.size() / 16);
  for (char c : typed) {
    // Each '\n' gets a '\r' before it, so "a\nb" reads back as "a\r\nb".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void ReportEdit::setText(const std::string& text) {
  shadow_ = text;
  // The text is replaced only when the view differs, so setting the same text again leaves the
  // window as it is.
  if (toPlainText() != forView(text)) setPlainText(forView(text));
}

void ReportEdit::scrollToEnd() {
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->maximum());
}

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setTextFormat(Qt::PlainText);
}

void PathLabel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter painter(this);
  // Insets the text two pixels on each side, inside the frame.
  const QRect area = contentsRect().adjusted(2, 0, -2, 0);
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace vantor::headergen
