// SIGINT and SIGTERM as a request to stop the job a command runs, so that the job ends the way
// a failure ends it (its temporaries removed, nothing partial under a final name) before the
// process goes. Make one at the start of a command, before any other thread exists: both
// signals are then blocked in every thread, and a thread of its own waits for them. The first
// one sets stopped() and calls the stop function; the command lets its job end and, when the
// job did stop early, calls exitIfStopped(), which ends the process by that same signal, as its
// caller expects. (A job that completed before the signal reached it has its files in place;
// the command then ends as usual.) A second signal ends the process at once, unless the
// command keeps waiting (Repeat::Tell): then every later signal calls the stop function again,
// and the command decides what a repeated stop hurries (a station that must not end while
// the downloads it started still write); the signals then stay blocked to the process's end.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace vantor::common {

class StopSignals {
 public:
  enum class Repeat { EndAtOnce, Tell };
  explicit StopSignals(Repeat repeat = Repeat::EndAtOnce);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Called once, when the first signal comes (at once when it came already), and with
  // Repeat::Tell again at every later one. Set it to nothing before what it works on goes away.
  void onStop(std::function<void()> stop);
  bool stopped() const { return signal_.load() != 0; }
  const std::atomic<int>& signalFlag() const { return signal_; }
  // When a signal came: the process ends by it (no return). Otherwise nothing happens.
  void exitIfStopped();

 private:
  void waitForSignals();
  void callStopOnce();  // mutex_ held

  Repeat repeat_;
  std::atomic<int> signal_{0};
  std::atomic<bool> quitting_{false};
  std::mutex mutex_;
  std::function<void()> stop_;
  bool stopCalled_ = false;
  std::thread thread_;
};

}  // namespace vantor::common
