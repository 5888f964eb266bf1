/*
 * Draws one device tile. display() takes a DeviceTile from the board and fills a bold heading, a
 * state word on a coloured plate, a progress bar and fixed-pitch detail lines. It then puts the
 * same text into the accessible name, description and tooltip. stateText() and detailText() read
 * that text back from the labels, so Ctrl+C, screen readers and tests get what is shown. The tile
 * paints its own focus frame because it takes the focus.
 */
#include "app/station_tile.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/gradient_progress_ctrl.h"

namespace vantor::app {
namespace {

// The plate behind each state word: white text on a dark colour of its own.
const char* plateColour(TileState state) {
  switch (state) {
    case TileState::Waiting: return "#5f6368";
    case TileState::Downloading: return "#1a56b0";
    case TileState::Done: return "#1e7b34";
    case TileState::Failed: return "#b3261e";
  }
  // A value outside the four states falls back to the waiting grey.
  return "#5f6368";
}

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

StationTile::StationTile(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFocusPolicy(Qt::StrongFocus);

  heading_ = new QLabel;
  QFont headingFont = heading_->font();
  headingFont.setBold(true);
  heading_->setFont(headingFont);

  state_ = new QLabel;
  QFont big = state_->font();
  big.setPointSize(big.pointSize() + 7);
  big.setBold(true);
  state_->setFont(big);
  state_->setAlignment(Qt::AlignCenter);
  state_->setAutoFillBackground(true);
  state_->setMargin(4);
  // Sized for the word "Downloading" plus 16 pixels. The left column takes this width, so every
  // tile lines up.
  state_->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("Downloading")) + 16);

  bar_ = new widgets::CGradientProgressCtrl;
  bar_->SetRange(0, 100);
  bar_->m_clrStart = platform::rgb(0, 0, 0);
  bar_->m_clrEnd = platform::rgb(0, 0, 255);
  bar_->m_clrText = platform::rgb(255, 255, 255);
  bar_->m_bShowPercent = true;
  // One text line high plus 6 pixels, so the percent drawn on the bar fits.
  bar_->setFixedHeight(QFontMetrics(font()).height() + 6);

  details_ = new QLabel;
  // Looked up once and shared by every tile.
  static const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  details_->setFont(fixed);
  details_->setWordWrap(true);
  // Plain text, so a reason or hold line is shown exactly as given.
  details_->setTextFormat(Qt::PlainText);
  details_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // The left column has one width on every tile, so their plates and bars line up.
  heading_->setWordWrap(true);
  auto* leftColumn = new QWidget;
  leftColumn->setFixedWidth(state_->minimumWidth());
  auto* left = new QVBoxLayout(leftColumn);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(heading_);
  left->addWidget(state_);
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(bar_);
  right->addWidget(details_, 1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->addWidget(leftColumn);
  layout->addLayout(right, 1);
}

void StationTile::display(const DeviceTile& tile) {
  path_ = tile.path;
  std::string heading = tile.path + (tile.serial.empty() ? "" : "   serial " + tile.serial);
  if (!tile.attached) heading += "\n(unplugged)";
  heading_->setText(text(heading));
  state_->setText(QString::fromLatin1(stateWord(tile.state)));
  // The palette is set only on the first display or on a change of state. Progress updates within
  // one state leave it alone.
  if (!shown_ || tile.state != shownState_) {
    QPalette plate = state_->palette();
    plate.setColor(QPalette::Window, QColor(QLatin1String(plateColour(tile.state))));
    plate.setColor(QPalette::WindowText, Qt::white);
    state_->setPalette(plate);
    shown_ = true;
    shownState_ = tile.state;
  }

  const bool downloading = tile.state == TileState::Downloading;
  bar_->setVisible(downloading || tile.state == TileState::Done);
  // Done shows a full bar. Waiting and Failed hide the bar and reset it to 0.
  bar_->SetPos(tile.state == TileState::Done ? 100 : downloading ? tile.percent : 0);

  std::string lines;
  auto add = [&lines](const std::string& line) { lines += (lines.empty() ? "" : "\n") + line; };
  switch (tile.state) {
    case TileState::Waiting: add("waiting for its download to start"); break;
    case TileState::Downloading:
      add("sending " + tile.slot);
      for (const std::string& h : tile.holds) add(h);
      break;
    case TileState::Done:
      for (const std::string& h : tile.holds) add(h);
      break;
    case TileState::Failed:
      add(tile.reason);
      for (const std::string& h : tile.holds) {
        // A hold line equal to the reason is not printed twice.
        if (h != tile.reason) add(h);
      }
      break;
  }
  details_->setText(text(lines));
  setAccessibleName(stateText());
  setAccessibleDescription(detailText());
  setToolTip(detailText());
}

QString StationTile::stateText() const {
  // The "(unplugged)" line break becomes a space, as in "1-4.2   serial Q8A (unplugged): "
  // followed by the state word.
  return QString(heading_->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QStringLiteral(": ") + state_->text();
}

QString StationTile::detailText() const { return details_->text(); }

void StationTile::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (!hasFocus()) return;
  // The focused tile is framed in the highlight colour, so the keyboard's place is seen.
  QPainter painter(this);
  QPen pen(palette().color(QPalette::Highlight));
  pen.setWidth(3);
  painter.setPen(pen);
  // Inset so the 3-pixel pen stays inside the widget.
  painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void StationTile::focusInEvent(QFocusEvent* e) {
  QFrame::focusInEvent(e);
  // Repaints so the focus frame appears or goes.
  update();
}

void StationTile::focusOutEvent(QFocusEvent* e) {
  QFrame::focusOutEvent(e);
  update();
}

void StationTile::keyPressEvent(QKeyEvent* e) {
  // Copy (Ctrl+C) puts the state line and the details on the clipboard. Other keys pass to QFrame,
  // so Tab still moves on.
  if (e->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(stateText() + QLatin1Char('\n') + detailText());
    e->accept();
    return;
  }
  QFrame::keyPressEvent(e);
}

}  // namespace vantor::app
