// Quitting the main panel. Once the operator has agreed to close (or a signal asked, which
// asks nothing), the panel asks what still runs to stop; the quit then looks every few
// milliseconds whether all of it has ended, and closes the panel when it has. The panel's thread
// never waits for it.
//
//   open  --begin-->  stopping  --nothing runs any more-->  closing (the panel's close goes through)
//
// While a signal's quit is stopping, a message box or tool panel that is open is closed as if
// cancelled at every look: nobody is there to answer it.
#pragma once

#include <QTimer>
#include <functional>

class QWidget;

namespace vantor::app {

class PanelQuit {
 public:
  // `panel`: the window to close; `stillRunning`: whether anything it stopped has yet to end.
  PanelQuit(QWidget& panel, std::function<bool()> stillRunning);

  // A signal: from now on nothing is asked.
  void terminate() { terminating_ = true; }
  bool terminating() const { return terminating_; }

  // Starts the quit; false when it had begun already.
  bool begin();
  // From begin() on: the panel takes no new work.
  bool quitting() const { return state_ != State::Open; }
  // Everything has ended: the panel's close goes through.
  bool closing() const { return state_ == State::Closing; }

  // Looks at once whether everything has ended (the timer does it otherwise).
  void check();

 private:
  enum class State { Open, Stopping, Closing };
  QWidget& panel_;
  std::function<bool()> stillRunning_;
  State state_ = State::Open;
  bool terminating_ = false;
  QTimer timer_;
};

}  // namespace vantor::app
