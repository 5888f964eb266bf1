/*
 * Each start makes a fresh Run that the runner and the job's thread share. A stop, a wait or a
 * result therefore always concerns the job started last, even while an earlier thread is
 * finishing. The thread records its result and done under the Run's mutex before notifying and
 * calling ended. mutex_ guards only the run_ pointer; running() alone holds both locks, taking
 * mutex_ first.
 */
#include "common/job_runner.h"

#include <condition_variable>

namespace vantor::common {

struct JobRunner::Run {
  std::atomic<bool> stop{false};
  std::function<void()> wake;  // set before the thread starts, never changed
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  int result = -1;
};

JobRunner::~JobRunner() {
  requestStop();
  join();
}

bool JobRunner::start(Work work, std::function<void()> wake, std::function<void(int result)> ended) {
  if (running()) return false;
  // thread_ must not be joinable when it is assigned below, or std::terminate is called. Here the
  // previous job is done, so this join waits at most for its ended step.
  join();  // the job before has ended: its thread is leaving
  auto run = std::make_shared<Run>();
  run->wake = std::move(wake);
  {
    const std::lock_guard lock(mutex_);
    run_ = run;
  }
  // The lambda keeps its own copy of run, so its Run outlives run_ moving on to a later job.
  thread_ = std::thread([run, work = std::move(work), last = std::move(ended)] {
    const int result = work(run->stop);
    {
      const std::lock_guard lock(run->mutex);
      run->result = result;
      run->done = true;
    }
    run->ended.notify_all();
    if (last) last(result);
  });
  return true;
}

void JobRunner::requestStop() {
  std::shared_ptr<Run> run;
  {
    const std::lock_guard lock(mutex_);
    run = run_;
  }
  if (!run) return;
  {
    const std::lock_guard lock(run->mutex);
    // A job already done is neither flagged nor woken, so stopRequested() stays false for it.
    if (run->done) return;
  }
  // The flag is set before wake runs, so a job woken from its wait finds stop true.
  run->stop = true;
  if (run->wake) run->wake();
}

bool JobRunner::stopRequested() const {
  const std::lock_guard lock(mutex_);
  return run_ && run_->stop.load();
}

bool JobRunner::running() const {
  const std::lock_guard lock(mutex_);
  if (!run_) return false;
  const std::lock_guard runLock(run_->mutex);
  return !run_->done;
}

int JobRunner::wait() {
  join();
  const std::lock_guard lock(mutex_);
  return run_ ? run_->result : -1;
}

bool JobRunner::waitFor(std::chrono::milliseconds limit) {
  std::shared_ptr<Run> run;
  {
    const std::lock_guard lock(mutex_);
    run = run_;
  }
  if (run) {
    std::unique_lock lock(run->mutex);
    // False only when limit passes with done still false; the thread then stays unjoined for a
    // later call.
    if (!run->ended.wait_for(lock, limit, [&run] { return run->done; })) return false;
  }
  join();
  return true;
}

void JobRunner::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace vantor::common
