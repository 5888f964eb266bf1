// The message layer: post is queued to the window's thread, send is direct on that thread
// and waits from any other; a window that is gone refuses or drops, and no sender is left waiting.
#include "platform/message_window.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace vantor::platform;

namespace {

void pumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Waits, without handling anything, until `count` messages wait in the window's queue: a worker
// that sends has then reached its wait. Guard: 10 s.
bool waitQueued(WindowHandle window, int count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (PendingMessages(window) < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Recorder {
  Recorder()
      : window([this](MessageCode msg, MessageParam w, MessageValue l) -> MessageResult {
          seen.push_back({msg, w, l});
          onThread.push_back(QThread::currentThread() == window.thread());
          return static_cast<MessageResult>(w * 10);
        }) {}
  struct Msg {
    MessageCode msg;
    MessageParam w;
    MessageValue l;
  };
  std::vector<Msg> seen;
  std::vector<bool> onThread;
  MessageWindow window;
};

TEST(MessageWindow, PostIsQueuedAndSendOnTheSameThreadIsDirect) {
  Recorder r;
  ASSERT_TRUE(PostMessage(r.window.handle(), WM_PANEL_UPDATE, 1, 11));
  EXPECT_TRUE(r.seen.empty()) << "a post is handled when the loop runs";
  EXPECT_EQ(SendMessage(r.window.handle(), WM_PANEL_UPDATE, 2, 22), 20);
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.seen[0].w, 2u);
  pumpFor(20);
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[1].w, 1u);
  EXPECT_EQ(r.seen[1].l, 11);
}

// The worker has reached its wait when its message is in the queue: it must still be waiting
// then, and while the handler runs; it returns the handler's result.
TEST(MessageWindow, SendFromAWorkerWaitsForTheWindowsThread) {
  std::atomic<MessageResult> result{-1};
  std::atomic<bool> returned{false};
  bool returnedBeforeHandled = true;
  bool onThread = false;
  MessageWindow window([&](MessageCode, MessageParam w, MessageValue) -> MessageResult {
    returnedBeforeHandled = returned.load();
    onThread = QThread::currentThread() == window.thread();
    return static_cast<MessageResult>(w * 10);
  });
  std::thread worker([&] {
    result = SendMessage(window.handle(), WM_COMM_TEXT, 7, 0);
    returned = true;
  });
  ASSERT_TRUE(waitQueued(window.handle(), 1)) << "the send never reached the queue";
  EXPECT_FALSE(returned) << "the sender waits while its message is queued";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!returned && std::chrono::steady_clock::now() < end) QCoreApplication::processEvents();
  worker.join();
  EXPECT_FALSE(returnedBeforeHandled);
  EXPECT_EQ(result, 70) << "the handler's result comes back";
  EXPECT_TRUE(onThread) << "handled on the window's own thread";
  EXPECT_EQ(PendingMessages(window.handle()), 0);
}

TEST(MessageWindow, AGoneWindowRefusesDropsAndReleasesItsSenders) {
  int handled = 0;
  auto window = std::make_unique<MessageWindow>([&](MessageCode, MessageParam, MessageValue) -> MessageResult {
    ++handled;
    return 1;
  });
  WindowHandle handle = window->handle();
  ASSERT_TRUE(PostMessage(handle, WM_PANEL_UPDATE, 1, 11));
  std::promise<MessageResult> answered;
  std::future<MessageResult> answer = answered.get_future();
  std::thread worker([&] { answered.set_value(SendMessage(handle, WM_COMM_TEXT, 4, 0)); });
  ASSERT_TRUE(waitQueued(handle, 2)) << "the post and the send are queued";
  EXPECT_NE(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::ready)
      << "the sender waits for the window's thread";
  window.reset();  // the window goes while a post and a send are queued to it
  // A sender left waiting would hang here: the guard turns that into a failure (the thread is
  // then left running, and the program ends with it).
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the waiting sender is not released";
    worker.detach();
    std::_Exit(1);
  }
  worker.join();
  pumpFor(20);
  EXPECT_EQ(answer.get(), 0) << "a send that was never handled answers 0";
  EXPECT_EQ(handled, 0) << "what was queued is dropped unhandled";
  EXPECT_FALSE(MessageWindow::isWindow(handle));
  EXPECT_EQ(PendingMessages(handle), 0);
  EXPECT_FALSE(PostMessage(handle, WM_PANEL_UPDATE, 0, 0));
  EXPECT_EQ(SendMessage(handle, WM_PANEL_UPDATE, 3, 0), 0);
  EXPECT_FALSE(PostMessage(nullptr, WM_PANEL_UPDATE, 0, 0));
}

// Typed calls: a post runs later on the window's thread, in order with the messages; a send
// from a worker runs there while the worker waits; a window that goes drops what is queued
// (the call never runs), releases a waiting sender with false, and refuses later calls.
TEST(MessageWindow, TypedCallsRunOnTheWindowsThreadOrNeverOnceItIsGone) {
  auto r = std::make_unique<Recorder>();
  WindowHandle handle = r->window.handle();
  std::vector<std::string> order;
  ASSERT_TRUE(PostMessage(handle, WM_PANEL_UPDATE, 1, 0));
  ASSERT_TRUE(PostCall(handle, [&] { order.push_back(r->seen.size() == 1 ? "after the message" : "too early"); }));
  EXPECT_TRUE(order.empty());
  pumpFor(20);
  EXPECT_EQ(order, std::vector<std::string>{"after the message"});

  std::atomic<bool> ran{false}, onThread{false}, returned{false}, sent{false};
  std::thread worker([&] {
    sent = SendCall(handle, [&] {
      ran = true;
      onThread = QThread::currentThread() == r->window.thread();
    });
    returned = true;
  });
  ASSERT_TRUE(waitQueued(handle, 1));
  EXPECT_FALSE(returned) << "waits for the window's thread";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!returned && std::chrono::steady_clock::now() < end) QCoreApplication::processEvents();
  worker.join();
  EXPECT_TRUE(sent && ran && onThread);

  bool droppedRan = false;
  ASSERT_TRUE(PostCall(handle, [&] { droppedRan = true; }));
  std::atomic<bool> late{true};
  returned = false;
  std::thread waiter([&] {
    late = SendCall(handle, [&] { droppedRan = true; });
    returned = true;
  });
  ASSERT_TRUE(waitQueued(handle, 2));
  EXPECT_FALSE(returned);
  r.reset();  // the window goes with a post and a send queued to it
  waiter.join();
  pumpFor(20);
  EXPECT_FALSE(late) << "the waiting sender is released with false";
  EXPECT_FALSE(droppedRan) << "queued calls never run";
  EXPECT_FALSE(PostCall(handle, [] {}));
  EXPECT_FALSE(SendCall(handle, [] {}));
}

}  // namespace
