// Fitting a panel on a screen smaller than the panel. A panel keeps its layout at its own size;
// where the room the screen leaves is smaller, its window shrinks to the room and its controls
// scroll inside it (PanelScrollArea), so every control stays within reach.
#pragma once

#include <QScrollArea>
#include <QSize>
#include <functional>

namespace vantor::platform {

// The size of the scrolled view that shows `content` in at most `room`: the content's own size
// when it fits; else cut to the room, with a scroll bar (`scrollBar` pixels thick) beside each
// direction that is cut. A scroll bar taken for one direction can make the other too small, and
// then that one scrolls too.
QSize fittedViewSize(QSize content, QSize room, int scrollBar);

// Moves a shown window so that its frame (title bar included) lies on its screen's room, where
// it can.
void keepFrameOnScreen(QWidget& window);

// Runs `fit` (which sizes the window for its screen) before the window is shown, when it goes to
// another screen, and when the window manager has placed and framed it where the frame then
// leaves the screen. A window the operator moves afterwards stays where it is put.
void fitOnPlacement(QWidget& window, std::function<void()> fit);

// For a window that can be made smaller (a file dialog): cut to the room its screen leaves (not
// below its own minimum) with its frame kept on the screen, as fitOnPlacement runs it.
void fitWhenShown(QWidget& window);

// The scrolled view of a panel's controls. It never takes the keyboard focus itself; whichever
// of its controls gets the focus (Tab, a click, a mnemonic, the panel's own doing) is scrolled
// into view.
class PanelScrollArea : public QScrollArea {
 public:
  explicit PanelScrollArea(QWidget* parent = nullptr);

 protected:
  // Tab moves the focus as in any panel; the focus change itself scrolls.
  bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

 private:
  void focusMovedTo(QWidget* now);
};

}  // namespace vantor::platform
