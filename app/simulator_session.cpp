/*
 * Starts the device simulator as a child process in a fresh temporary folder, waits until it
 * creates a ready file there, then points this process's environment at that folder. stop, which
 * the destructor also runs, terminates and reaps the child and removes the folder. Each of its
 * steps checks pid_ or dir_ first, so it can follow a partial start or run twice.
 */
#include "app/simulator_session.h"

#include "platform/program_folder.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace vantor::app {

SimulatorSession::~SimulatorSession() { stop(); }

bool SimulatorSession::start() {
  const std::string program = platform::siblingProgramPath("q8nv-sim");
  if (::access(program.c_str(), X_OK) != 0) {
    error_ = "cannot find the device simulator " + program + " (package vantor-sim)";
    return false;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantor-sim-XXXXXX";
  if (!::mkdtemp(templ.data())) {
    error_ = "cannot make a folder for the device simulator";
    return false;
  }
  dir_ = templ;
  pid_ = ::fork();
  if (pid_ == 0) {
    // The simulator ends with this program, however it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent ended before the prctl call, the child has been reparented to pid 1, so it
    // quits instead of running with no owner.
    if (::getppid() == 1) ::_exit(0);
    ::execl(program.c_str(), program.c_str(), "--dir", dir_.c_str(), "--quiet",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid_ < 0) {
    error_ = "cannot start the device simulator";
    return false;
  }
  // The ready file is polled every 20 ms for up to 10 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(dir_ + "/ready")) {
    int status = 0;
    // WNOHANG reaps a child that has already ended, and pid_ is cleared so stop neither signals
    // nor waits on it; dir_ stays for stop to remove.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "the device simulator ended at start";
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      error_ = "the device simulator did not get ready";
      stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::setenv("RZ8USB_BACKEND", "sim", 1);
  ::setenv("Q8NV_SIM_DIR", dir_.c_str(), 1);
  return true;
}

void SimulatorSession::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }
}

}  // namespace vantor::app
