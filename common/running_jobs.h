// Generator jobs that may still run when the program ends: a voice job goes on after its panel
// has closed, an image job ends at its next step after its panel asked it to. Each job is
// registered for as long as it runs; before the program ends it asks the ones still running to
// stop and waits until they have ended, so none is cut off with its temporaries on disk.
#pragma once

#include <chrono>
#include <functional>

namespace vantor::common {

// Registered before the job's thread starts, so the program's end cannot miss it.
class RunningJob {
 public:
  // `stop` asks the job to end early; it is called from another thread.
  explicit RunningJob(std::function<void()> stop);
  ~RunningJob();
  RunningJob(const RunningJob&) = delete;
  RunningJob& operator=(const RunningJob&) = delete;

 private:
  unsigned long id_;
};

// Asks every registered job to stop and waits for them to end, at most `limit`. True when none
// is left.
bool StopRunningJobs(std::chrono::milliseconds limit);

}  // namespace vantor::common
