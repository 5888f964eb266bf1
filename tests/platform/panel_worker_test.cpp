// A panel's worker: the job's calls and its end reach the window's thread in order, the end after
// the job has ended; a stop is a request that wakes a waiting job; nothing reaches a window that
// has gone, and the worker's end then waits only for the job's next step.
#include "platform/panel_worker.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vantor::platform;

namespace {

// Handles the window's calls until `done` holds; false after the guard time.
template <typename Done>
bool pumpUntil(Done done, int guardMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

TEST(PanelWorker, PostedCallsKeepTheirOrderAndTheEndComesLastWithTheJobEnded) {
  MessageWindow window(nullptr);
  std::vector<int> seen;
  bool endedOnWindowThread = false;
  bool runningAtEnd = true;
  PanelWorker worker(window.handle());
  ASSERT_TRUE(worker.start(
      [&](const std::atomic<bool>&) {
        for (int i = 0; i < 200; ++i) worker.post([i, &seen] { seen.push_back(i); });
        return std::string("result");
      },
      [&](std::string result) {
        seen.push_back(result == "result" ? -1 : -2);
        endedOnWindowThread = QThread::currentThread() == window.thread();
        runningAtEnd = worker.running();
      }));
  EXPECT_FALSE(worker.start([](const std::atomic<bool>&) {}, [] {})) << "one job at a time";
  ASSERT_TRUE(pumpUntil([&] { return !seen.empty() && seen.back() < 0; }));
  ASSERT_EQ(seen.size(), 201u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(seen.back(), -1) << "the job's result";
  EXPECT_TRUE(endedOnWindowThread);
  EXPECT_FALSE(runningAtEnd) << "whoever the end reaches may start the next job";
  // The end has arrived: the next job starts (one that returns nothing, here).
  bool second = false;
  EXPECT_TRUE(worker.start([](const std::atomic<bool>&) {}, [&] { second = true; }));
  ASSERT_TRUE(pumpUntil([&] { return second; }));
}

// A job that waits on something of its own is woken by the stop; the request itself returns at
// once, and the job's end still arrives.
TEST(PanelWorker, AStopWakesAWaitingJobAndItsEndStillArrives) {
  MessageWindow window(nullptr);
  std::mutex mutex;
  std::condition_variable wake;
  bool stopped = false;
  bool ended = false;
  PanelWorker worker(window.handle());
  ASSERT_TRUE(worker.start(
      [&](const std::atomic<bool>& stop) {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(30), [&] { return stop.load(); });
        return stop.load();
      },
      [&](bool sawStop) {
        stopped = sawStop;
        ended = true;
      },
      [&] {
        std::lock_guard lock(mutex);
        wake.notify_all();
      }));
  EXPECT_FALSE(worker.stopRequested());
  const auto asked = std::chrono::steady_clock::now();
  worker.requestStop();
  EXPECT_TRUE(worker.stopRequested());
  ASSERT_TRUE(pumpUntil([&] { return ended; }));
  EXPECT_TRUE(stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10)) << "woken, not timed out";
}

// The window goes while the job runs: the job's sends are refused at once, its posts and its end
// are dropped, and the worker's end waits only for the job to see its stop.
TEST(PanelWorker, NothingReachesAWindowThatHasGone) {
  auto window = std::make_unique<MessageWindow>(nullptr);
  std::atomic<bool> windowGone{false};
  std::atomic<bool> triedBoth{false};
  std::atomic<bool> posted{true};
  std::atomic<bool> sent{true};
  int calls = 0;
  auto worker = std::make_unique<PanelWorker>(window->handle());
  PanelWorker& job = *worker;
  ASSERT_TRUE(job.start(
      [&](const std::atomic<bool>& stop) {
        while (!windowGone.load()) std::this_thread::yield();
        posted = job.post([&] { ++calls; });
        sent = job.send([&] { ++calls; });
        triedBoth = true;
        while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
      },
      [&](int) { ++calls; }));
  window.reset();
  windowGone = true;
  while (!triedBoth.load()) std::this_thread::yield();  // a refused send returns at once
  worker.reset();  // asks the job to stop and waits for it
  QCoreApplication::processEvents();
  EXPECT_FALSE(posted.load());
  EXPECT_FALSE(sent.load());
  EXPECT_EQ(calls, 0);
}

}  // namespace
