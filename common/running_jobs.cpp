/*
 * Keeps one process-wide map from job id to stop callback, guarded by one mutex. RunningJob adds
 * and removes its own entry; StopRunningJobs calls each callback and then waits until the map is
 * empty.
 */
#include "common/running_jobs.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace vantor::common {
namespace {

struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<unsigned long, std::function<void()>> jobs;
  unsigned long next = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

RunningJob::RunningJob(std::function<void()> stop) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  id_ = r.next++;
  r.jobs.emplace(id_, std::move(stop));
}

RunningJob::~RunningJob() {
  Registry& r = registry();
  {
    const std::lock_guard lock(r.mutex);
    r.jobs.erase(id_);
  }
  r.changed.notify_all();
}

bool StopRunningJobs(std::chrono::milliseconds limit) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  // Callbacks run while the mutex is held, so a callback must not create or destroy a RunningJob
  // on this thread.
  for (auto& [id, stop] : r.jobs) {
    if (stop) stop();
  }
  // wait_for releases the mutex while it waits, so ending jobs can erase themselves; it returns
  // false if jobs remain after `limit`.
  return r.changed.wait_for(lock, limit, [&r] { return r.jobs.empty(); });
}

}  // namespace vantor::common
