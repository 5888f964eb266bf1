// A panel's worker: one job on a thread of its own (common::JobRunner) that reaches its panel only
// through the panel's window, whose thread does the showing.
//
//   post(call)   the call runs on the window's thread, after the calls posted before it
//   send(call)   the same, while the job waits for it (a message box)
//   the end      what the job returned goes to `ended` on the window's thread, the job's last
//                call: every call it posted comes before it, and running() is false by then
//
// Nothing reaches a window that has gone: a call posted to it is dropped, a send returns false at
// once, and the end is dropped too. So the panel lets its window go first and its workers after
// it; nothing the job uses may go before the worker has ended (declare the worker last).
//
// Stopping is a request: requestStop() sets the job's flag (and calls `wake`, for a job that
// waits on something of its own) and returns at once; the job ends at its next step. The panel's
// thread never waits for the job, except where the worker goes: its destructor asks the job to
// stop and waits for it, which costs nothing once the end has arrived, and is bounded by the job's
// next step once the window has gone.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/job_runner.h"
#include "platform/message_window.h"

namespace vantor::platform {

class PanelWorker {
 public:
  // `window`: the panel's window, where the job's calls and its end go.
  explicit PanelWorker(WindowHandle window) : window_(window) {}
  PanelWorker(const PanelWorker&) = delete;
  PanelWorker& operator=(const PanelWorker&) = delete;

  // Starts `work(stop)` on the worker's thread; false, with nothing started, while a job still
  // runs. `ended(result)` (or `ended()` for a job that returns nothing) then runs on the window's
  // thread; `wake` runs on the asking thread when the job is asked to stop.
  template <typename Work, typename Ended>
  bool start(Work work, Ended ended, std::function<void()> wake = {});

  // Any thread: ask the job to stop; returns at once.
  void requestStop() { runner_.requestStop(); }
  // The job started last has been asked to stop.
  bool stopRequested() const { return runner_.stopRequested(); }
  // The job started last has not ended yet.
  bool running() const { return runner_.running(); }

  // From the job: `call` runs on the window's thread; false when the window has gone.
  bool post(std::function<void()> call) const { return PostCall(window_, std::move(call)); }
  // From the job: `call` runs on the window's thread while the job waits; false, and not run,
  // when the window has gone.
  bool send(std::function<void()> call) const { return SendCall(window_, std::move(call)); }

  WindowHandle window() const { return window_; }

 private:
  WindowHandle window_;
  common::JobRunner runner_;  // last: the job ends before the rest goes
};

template <typename Work, typename Ended>
bool PanelWorker::start(Work work, Ended ended, std::function<void()> wake) {
  using Result = std::invoke_result_t<Work&, const std::atomic<bool>&>;
  if constexpr (std::is_void_v<Result>) {
    return runner_.start(
        [work = std::move(work)](const std::atomic<bool>& stop) mutable {
          work(stop);
          return 1;
        },
        std::move(wake), [window = window_, ended = std::move(ended)](int) { PostCall(window, ended); });
  } else {
    // The result waits in here between the job's return and its end's call.
    auto result = std::make_shared<std::optional<Result>>();
    return runner_.start(
        [work = std::move(work), result](const std::atomic<bool>& stop) mutable {
          result->emplace(work(stop));
          return 1;
        },
        std::move(wake), [window = window_, ended = std::move(ended), result](int) {
          PostCall(window, [ended, result] { ended(std::move(**result)); });
        });
  }
}

}  // namespace vantor::platform
