/*
 * Runs the stop-signal watcher. The constructor blocks SIGINT and SIGTERM in the calling thread,
 * so threads made later inherit that mask, and starts a thread that polls for the two signals with
 * sigtimedwait. The first signal is kept in signal_, and the stop function is called once with
 * mutex_ held. A later signal either ends the process by that signal or, with Repeat::Tell, calls
 * the stop function again. exitIfStopped and a second signal both end the process through dieBy.
 */
#include "common/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace vantor::common {
namespace {

sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Restores the default action and unblocks the signal so that raise ends the process by it, as its
// parent expects; _exit with 128 plus the number (130 for SIGINT) runs only if raise returns.
[[noreturn]] void dieBy(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

StopSignals::StopSignals(Repeat repeat) : repeat_(repeat) {
  const sigset_t set = stopSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] { waitForSignals(); });
}

StopSignals::~StopSignals() {
  quitting_ = true;
  thread_.join();
  // A command that keeps waiting has ended as it decided: a signal that comes as it goes (a
  // third Ctrl-C after the last download ended) changes nothing now.
  if (repeat_ == Repeat::Tell) return;
  const sigset_t set = stopSignalSet();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void StopSignals::onStop(std::function<void()> stop) {
  const std::lock_guard lock(mutex_);
  stop_ = std::move(stop);
  if (signal_.load() != 0) callStopOnce();
}

void StopSignals::callStopOnce() {
  if (!stop_ || stopCalled_) return;
  stopCalled_ = true;
  stop_();
}

void StopSignals::exitIfStopped() {
  const int signal = signal_.load();
  if (signal == 0) return;
  dieBy(signal);
}

void StopSignals::waitForSignals() {
  const sigset_t set = stopSignalSet();
  // Waiting in 50 ms slices lets the loop see quitting_, set by the destructor, soon after it is
  // set.
  const timespec slice{0, 50 * 1000 * 1000};
  while (!quitting_.load()) {
    const int signal = ::sigtimedwait(&set, nullptr, &slice);
    if (signal <= 0) continue;
    if (signal_.load() != 0 && repeat_ == Repeat::EndAtOnce) dieBy(signal);  // the second one: at once
    const bool again = signal_.load() != 0;
    if (!again) signal_ = signal;
    const std::lock_guard lock(mutex_);
    if (again && stop_) {
      stop_();
      continue;
    }
    callStopOnce();
  }
}

}  // namespace vantor::common
