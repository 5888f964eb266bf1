// A program run by a test as a child process: its own folder and environment, optionally a
// file size limit (a write past it fails with EFBIG, as on a full disk), output captured, and
// signals sent to it while it runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vantor::test {

struct ChildOptions {
  std::string folder;                // working folder; empty: the test's
  std::vector<std::string> env;      // "NAME=value" added to the test's environment
  long long fileSizeLimit = -1;      // bytes a file may grow to (RLIMIT_FSIZE); -1: none
};

class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~ChildProcess();  // a child still running is killed
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void signal(int sig);
  // Waits for the end, at most `timeout` (then the child is killed and false returned).
  bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(120));
  bool exitedWith(int code) const;
  bool killedBy(int sig) const;
  std::string out() const;
  std::string err() const;

 private:
  TempDir capture_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// The processes still running whose command line mentions `text` (a test's folder).
std::vector<pid_t> processesMentioning(const std::string& text);

// Polls `found` every 100 microseconds until it holds or `timeout` passes; whether it held.
bool pollUntil(const std::function<bool()>& found, std::chrono::milliseconds timeout);

}  // namespace vantor::test
