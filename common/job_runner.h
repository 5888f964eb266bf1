// The one owner of a generator job's thread (the voice and the image conversion jobs): it starts
// the job on a thread of its own, asks it to stop, and joins the thread once the job has ended.
// Nothing else holds, hands on or detaches the thread.
//
// A job is asked to stop by a flag it reads at its steps; a job that also waits on something of
// its own (a display pause) is given a function that wakes it. That function runs on the thread
// that asks, outside any lock of the runner.
//
// A job may end with a last step of its own (`ended`, a report to its panel, say): it runs on the
// job's thread once the job counts as ended, so whoever it reaches finds running() false.
//
// The owner's thread need not wait: running() tells when the job has ended, and joining it then
// costs nothing. The destructor asks a job still running to stop and waits for it; its owner
// makes sure first that the job is not waiting for the owner's own thread (a message box it
// sends there).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vantor::common {

class JobRunner {
 public:
  // The job: it ends early, without leaving anything behind, once `stop` is true. Its result is
  // 1 for a complete job and 0 otherwise.
  using Work = std::function<int(const std::atomic<bool>& stop)>;

  JobRunner() = default;
  ~JobRunner();
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // Starts `work` on a new thread; false, and nothing started, while the job before still runs.
  // `wake` is called when the job is asked to stop; `ended`, with the job's result, is the last
  // thing its thread does.
  bool start(Work work, std::function<void()> wake = {}, std::function<void(int result)> ended = {});
  // Asks the running job, if any, to stop; it ends on its own. Any thread may ask.
  void requestStop();
  // The job started last has been asked to stop (its own flag, for whoever the job asks).
  bool stopRequested() const;
  // The job started last has not ended yet.
  bool running() const;
  // Waits until the job started last has ended and joins its thread: its result, -1 when no job
  // was started.
  int wait();
  // As wait(), but at most `limit`: true when the job has ended (its thread joined).
  bool waitFor(std::chrono::milliseconds limit);

 private:
  struct Run;
  void join();

  mutable std::mutex mutex_;  // guards run_ against a stop asked from another thread
  std::shared_ptr<Run> run_;
  std::thread thread_;
};

}  // namespace vantor::common
