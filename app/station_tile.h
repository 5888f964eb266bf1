// One device on the station panel: its bus path and serial, its state as a big word on a
// coloured plate (the word is always there, the colour only repeats it), a bar while it
// downloads, and what it holds of each slot (bytes and SHA-256) or why it failed. A tile takes
// the keyboard focus (Tab reaches every tile) and its accessible name and description read out
// what it shows; Ctrl+C copies that text.
#pragma once

#include <QFrame>

#include "app/station_board.h"

class QLabel;

namespace vantor::widgets {
class CGradientProgressCtrl;
}

namespace vantor::app {

class StationTile : public QFrame {
 public:
  explicit StationTile(QWidget* parent = nullptr);

  void display(const DeviceTile& tile);

  const std::string& path() const { return path_; }
  // What the tile shows, as text: its heading, state word and lines.
  QString stateText() const;
  QString detailText() const;
  widgets::CGradientProgressCtrl* bar() const { return bar_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  std::string path_;
  QLabel* heading_;
  QLabel* state_;
  QLabel* details_;
  widgets::CGradientProgressCtrl* bar_;
  bool shown_ = false;
  TileState shownState_ = TileState::Waiting;
};

}  // namespace vantor::app
