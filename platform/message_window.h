// The message layer. A MessageWindow lives on one thread (the one that made it) and hands each
// message to its handler there. Its handle (WindowHandle) may be used from any thread:
//   PostMessage  queues the message and returns at once;
//   SendMessage  calls the handler directly on the window's own thread, and from any other
//                thread queues the call and waits until the window has handled it.
// Both fail (PostMessage false, SendMessage 0) when the window is already gone; a message queued
// to a window that goes away is dropped unhandled. Values travel in the two integers only: what
// needs more (a text, say) travels as a typed call.
//
// PostCall and SendCall do the same with a typed call in place of a message: the call runs on
// the window's thread, or never when the window goes away first (then SendCall returns false).
// A worker uses them to reach a panel's own functions without squeezing values into integers.
// PendingMessages says how many wait in a window's queue.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/window_messages.h"

namespace vantor::platform {

class MessageWindow;
using WindowHandle = MessageWindow*;

class MessageWindow : public QObject {
 public:
  using Handler = std::function<MessageResult(MessageCode, MessageParam, MessageValue)>;
  explicit MessageWindow(Handler handler, QObject* parent = nullptr);
  ~MessageWindow() override;

  WindowHandle handle() { return this; }
  // True while the handle refers to a live window.
  static bool isWindow(WindowHandle window);

 protected:
  bool event(QEvent* e) override;

 private:
  friend bool PostMessage(WindowHandle, MessageCode, MessageParam, MessageValue);
  friend MessageResult SendMessage(WindowHandle, MessageCode, MessageParam, MessageValue);
  friend int PendingMessages(WindowHandle);
  friend class MessageQueueing;
  Handler handler_;
  // Messages and calls in the queue; each queued event holds it too and counts itself out.
  std::shared_ptr<std::atomic<int>> queued_ = std::make_shared<std::atomic<int>>(0);
};

bool PostMessage(WindowHandle window, MessageCode msg, MessageParam wParam, MessageValue lParam);
MessageResult SendMessage(WindowHandle window, MessageCode msg, MessageParam wParam, MessageValue lParam);

bool PostCall(WindowHandle window, std::function<void()> call);
bool SendCall(WindowHandle window, std::function<void()> call);

// How many messages and calls wait in the window's queue, not yet handled (a sender from
// another thread is waiting for each sent one); 0 once the window has gone.
int PendingMessages(WindowHandle window);

}  // namespace vantor::platform
