// A list of status lines, each shown whole on one line. A line wider than the list is read by
// scrolling across: with the scroll bar, or from the keyboard with Left and Right, which in a
// plain list reach nothing and would scroll the panel around the list instead.
#pragma once

#include <QListWidget>

namespace vantor::platform {

// Adds `item` at the end of `list`, which follows its last line unless the operator has
// scrolled up to read.
void appendFollowing(QListWidget& list, QListWidgetItem* item);

class StatusList : public QListWidget {
 public:
  explicit StatusList(QWidget* parent = nullptr) : QListWidget(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace vantor::platform
