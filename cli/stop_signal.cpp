#include "cli/stop_signal.h"

#include <atomic>
#include <csignal>

namespace vantor::cli {
namespace {

std::atomic<bool> g_stop{false};  // written by the signal handler: a process-wide flag by nature

void onSignal(int) { g_stop = true; }

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool stopSignalled() { return g_stop.load(); }

}  // namespace vantor::cli
