#include "platform/message_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <mutex>
#include <semaphore>
#include <unordered_set>

namespace vantor::platform {
namespace {

// Live windows. Posting happens under this lock, and a window leaves the set under it before
// it is torn down, so a message is either refused or queued to a window that still exists
// (Qt then drops the queued event when the window goes, which runs the event's destructor).
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::unordered_set<MessageWindow*>& registry() {
  static std::unordered_set<MessageWindow*> s;
  return s;
}

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
 public:
  MessageEvent(MessageCode msg, MessageParam w, MessageValue l) : QEvent(kMessageEvent), msg(msg), w(w), l(l) {}
  ~MessageEvent() override {
    if (queued) --*queued;
    if (done) done->release();  // a waiting sender never hangs, handled or dropped
  }
  MessageCode msg;
  MessageParam w;
  MessageValue l;
  std::function<void()> call;  // a typed call instead of the message
  bool* ran = nullptr;         // set when the call has run (SendCall)
  std::binary_semaphore* done = nullptr;
  MessageResult* result = nullptr;
  std::shared_ptr<std::atomic<int>> queued;  // the window's count of its queue
};

}  // namespace

// Queues an event to a live window (the registry lock held), counted in its queue.
class MessageQueueing {
 public:
  static void queue(MessageWindow* window, MessageEvent* e) {
    e->queued = window->queued_;
    ++*e->queued;
    QCoreApplication::postEvent(window, e);
  }
};

MessageWindow::MessageWindow(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
  std::lock_guard lock(registryMutex());
  registry().insert(this);
}

MessageWindow::~MessageWindow() {
  std::lock_guard lock(registryMutex());
  registry().erase(this);
}

bool MessageWindow::isWindow(WindowHandle window) {
  std::lock_guard lock(registryMutex());
  return window != nullptr && registry().count(window) != 0;
}

bool MessageWindow::event(QEvent* e) {
  if (e->type() != kMessageEvent) return QObject::event(e);
  auto* m = static_cast<MessageEvent*>(e);
  if (m->call) {
    m->call();
    if (m->ran) *m->ran = true;
    return true;
  }
  const MessageResult r = handler_ ? handler_(m->msg, m->w, m->l) : 0;
  if (m->result) *m->result = r;
  return true;
}

bool PostMessage(WindowHandle window, MessageCode msg, MessageParam wParam, MessageValue lParam) {
  std::lock_guard lock(registryMutex());
  if (window == nullptr || registry().count(window) == 0) return false;
  auto* e = new MessageEvent(msg, wParam, lParam);
  MessageQueueing::queue(window, e);
  return true;
}

MessageResult SendMessage(WindowHandle window, MessageCode msg, MessageParam wParam, MessageValue lParam) {
  if (!MessageWindow::isWindow(window)) return 0;
  if (window->thread() == QThread::currentThread()) {
    return window->handler_ ? window->handler_(msg, wParam, lParam) : 0;
  }
  std::binary_semaphore done(0);
  MessageResult result = 0;
  {
    std::lock_guard lock(registryMutex());
    if (registry().count(window) == 0) return 0;
    auto* e = new MessageEvent(msg, wParam, lParam);
    e->done = &done;
    e->result = &result;
    MessageQueueing::queue(window, e);
  }
  done.acquire();
  return result;
}

bool PostCall(WindowHandle window, std::function<void()> call) {
  std::lock_guard lock(registryMutex());
  if (window == nullptr || registry().count(window) == 0) return false;
  auto* e = new MessageEvent(0, 0, 0);
  e->call = std::move(call);
  MessageQueueing::queue(window, e);
  return true;
}

bool SendCall(WindowHandle window, std::function<void()> call) {
  if (!MessageWindow::isWindow(window)) return false;
  if (window->thread() == QThread::currentThread()) {
    call();
    return true;
  }
  std::binary_semaphore done(0);
  bool ran = false;
  {
    std::lock_guard lock(registryMutex());
    if (registry().count(window) == 0) return false;
    auto* e = new MessageEvent(0, 0, 0);
    e->call = std::move(call);
    e->done = &done;
    e->ran = &ran;
    MessageQueueing::queue(window, e);
  }
  done.acquire();
  return ran;
}

int PendingMessages(WindowHandle window) {
  std::lock_guard lock(registryMutex());
  if (window == nullptr || registry().count(window) == 0) return 0;
  return window->queued_->load();
}

}  // namespace vantor::platform
