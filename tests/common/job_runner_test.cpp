// The one owner of a generator job's thread: one job at a time, a stop that reaches a job
// waiting on its own, and nothing left running when the runner goes.
#include "common/job_runner.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace vantor::common {
namespace {

// A job that waits until it is let go or asked to stop, the way a job waits for a display pause.
class Gate {
 public:
  int run(const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ || stop.load(); });
    return stop.load() ? 0 : 1;
  }
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void waitEntered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }
  // As a job's own wake-up does: the waiting job looks at its flag again.
  void wake() {
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

TEST(JobRunner, RunsOneJobAtATimeAndGivesItsResult) {
  JobRunner runner;
  EXPECT_FALSE(runner.running());
  EXPECT_EQ(runner.wait(), -1) << "no job yet";

  Gate gate;
  ASSERT_TRUE(runner.start([&](const std::atomic<bool>& stop) { return gate.run(stop); }));
  gate.waitEntered();
  EXPECT_TRUE(runner.running());
  EXPECT_FALSE(runner.start([](const std::atomic<bool>&) { return 1; })) << "the first still runs";
  EXPECT_FALSE(runner.waitFor(std::chrono::milliseconds(1)));
  gate.open();
  EXPECT_EQ(runner.wait(), 1);
  EXPECT_FALSE(runner.running());

  ASSERT_TRUE(runner.start([](const std::atomic<bool>&) { return 0; })) << "the next job after the end";
  EXPECT_TRUE(runner.waitFor(std::chrono::seconds(30)));
  EXPECT_EQ(runner.wait(), 0);
}

// A stop asked from another thread reaches a job that waits on its own; the job's wake-up runs
// outside the runner's lock, so it may ask the runner again.
TEST(JobRunner, AStopWakesTheJobFromAnyThread) {
  JobRunner runner;
  Gate gate;
  int wakes = 0;
  ASSERT_TRUE(runner.start([&](const std::atomic<bool>& stop) { return gate.run(stop); },
                           [&] {
                             ++wakes;
                             EXPECT_TRUE(runner.running());
                             gate.wake();
                           }));
  gate.waitEntered();
  std::async(std::launch::async, [&] { runner.requestStop(); }).get();
  EXPECT_EQ(runner.wait(), 0) << "stopped, not complete";
  EXPECT_EQ(wakes, 1);
  runner.requestStop();  // nothing runs: the ended job is not woken again
  EXPECT_EQ(wakes, 1);
}

TEST(JobRunner, ARunnerThatGoesStopsItsJobAndWaitsForIt) {
  Gate gate;
  std::atomic<bool> cleanedUp{false};
  {
    JobRunner runner;
    ASSERT_TRUE(runner.start(
        [&](const std::atomic<bool>& stop) {
          const int result = gate.run(stop);
          cleanedUp = true;  // the job removes its temporaries on its way out
          return result;
        },
        [&] { gate.wake(); }));
    gate.waitEntered();
  }
  EXPECT_TRUE(cleanedUp.load());
}

}  // namespace
}  // namespace vantor::common
