/*
 * Runs a command as a forked child whose stdout and stderr go to files in a private temporary
 * folder, with an environment built from the test's own where the chosen entries replace
 * same-named ones, and optionally a working folder and a file size limit. The constructor prepares
 * everything before forking. wait polls waitpid until the exit status lands in status_, and
 * exitedWith and killedBy read it from there. The destructor kills and reaps a child whose status
 * was never collected. pollUntil and processesMentioning are free helpers: one waits on a
 * condition, the other finds running processes through /proc.
 */
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace vantor::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  const std::string out = capture_.file("out");
  const std::string err = capture_.file("err");
  // Everything the child needs is made before the fork: a test process has threads, and the
  // child of a threaded process may not allocate.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The name keeps its '='. So "PATH=/bin" yields "PATH=", which an override "PATH=/x" matches
    // as a prefix and "PATHX=1" does not.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    const bool replaced = std::any_of(options.env.begin(), options.env.end(),
                                      [&](const std::string& a) { return a.rfind(name, 0) == 0; });
    if (!replaced) environment.push_back(entry);
  }
  // Overrides go after the kept entries, so overrides naming variables the test lacks are added as
  // well.
  environment.insert(environment.end(), options.env.begin(), options.env.end());
  std::vector<char*> envp;
  // envp points into the strings of environment, which must stay unchanged until execvpe.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // O_CLOEXEC closes these descriptors at exec. dup2 does not copy the flag, so the new stdout
    // and stderr stay open.
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The exit codes tell the failures apart through exitedWith: 126 for the redirection, 125 for
    // chdir and 127 for exec.
    if (o < 0 || e < 0 || ::dup2(o, STDOUT_FILENO) < 0 || ::dup2(e, STDERR_FILENO) < 0) ::_exit(126);
    if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0) ::_exit(125);
    // The child starts with the default handling of the signals a test sends.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // The child inherits the forking thread's signal mask, so an empty mask is set to let signal()
    // reach it.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.fileSizeLimit >= 0) {
      // The soft and hard limits are equal, so the child cannot raise its own limit.
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    }
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
}

// status_ stays -1 until waitpid has reaped the child.
ChildProcess::~ChildProcess() {
  if (pid_ > 0 && status_ == -1) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
}

void ChildProcess::signal(int sig) {
  if (pid_ > 0 && status_ == -1) ::kill(pid_, sig);
}

bool ChildProcess::wait(std::chrono::milliseconds timeout) {
  // Once the status is recorded, later calls return true at once without waiting.
  if (status_ != -1) return true;
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // WNOHANG makes this a poll, repeated every 2 ms.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = status;
      return true;
    }
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      // The killed child is reaped first, so after a false return killedBy(SIGKILL) is true.
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Before a successful wait, status_ is -1 and this is false for every code.
bool ChildProcess::exitedWith(int code) const {
  return status_ != -1 && WIFEXITED(status_) && WEXITSTATUS(status_) == code;
}

bool ChildProcess::killedBy(int sig) const { return status_ != -1 && WIFSIGNALED(status_) && WTERMSIG(status_) == sig; }

// The files can be read while the child still runs, and the text then is what it has written so
// far.
std::string ChildProcess::out() const { return readText(capture_.file("out")); }
std::string ChildProcess::err() const { return readText(capture_.file("err")); }

bool pollUntil(const std::function<bool()>& found, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The condition is checked before the clock, so one that already holds returns without sleeping,
  // however small the timeout.
  while (!found()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

std::vector<pid_t> processesMentioning(const std::string& text) {
  std::vector<pid_t> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit entries of /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    // cmdline separates the arguments with NUL bytes, so a text without NUL matches within one
    // argument. A process that ended meanwhile reads as empty.
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(text) != std::string::npos) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

}  // namespace vantor::test
