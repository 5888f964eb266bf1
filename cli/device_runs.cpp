/*
 * Runs one child process per device, each a copy of this program started as "download --device
 * PATH" followed by the shared arguments, and relays its two outputs line by line. start() forks
 * and execs a child whose standard output and standard error are pipes. poll() reads whatever
 * those pipes hold, splits it into lines through passOn() and emit(), and reaps a child once both
 * of its pipes are closed. runs_ holds every run from start() until poll() has reaped it; the
 * destructor calls stopAll() and then polls until none remain.
 */
#include "cli/device_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cli/progress_json.h"

namespace vantor::cli {
namespace {

// Resolves the running executable through the /proc link so every child runs this same binary.
// readlink writes no terminator, hence the spare byte and the explicit NUL; on failure the bare
// name is used.
std::string thisProgram() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "vantor";
  path[n] = '\0';
  return path;
}

}  // namespace

DeviceRuns::DeviceRuns(std::vector<std::string> arguments, bool json)
    : arguments_(std::move(arguments)), json_(json) {}

// poll(1000) keeps relaying the children's last output and returns a run only once it is reaped,
// so the loop ends only when every child has been waited for.
DeviceRuns::~DeviceRuns() {
  stopAll();
  while (!runs_.empty()) poll(1000);
}

bool DeviceRuns::runningOn(const std::string& path) const {
  return std::any_of(runs_.begin(), runs_.end(), [&](const Run& r) { return r.path == path; });
}

// Because asked stays set, calling this again never signals a run a second time.
void DeviceRuns::stopAll() {
  for (Run& r : runs_) {
    if (!r.asked) ::kill(r.pid, SIGTERM);
    r.asked = true;
  }
}

// Both pipes are close-on-exec. In the child, dup2 onto descriptors 1 and 2 gives copies without
// that flag, so only those copies survive execv.
bool DeviceRuns::start(const std::string& path, std::string& error) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  const std::string program = thisProgram();
  std::vector<std::string> args = {program, "download", "--device", path};
  args.insert(args.end(), arguments_.begin(), arguments_.end());
  // The pointers come from args, which outlives fork and execv, so argv stays valid in the child.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Anything still buffered would otherwise be copied into the child and written twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    sigset_t none;  // the station blocks its stop signals; the download sets up its own
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A group of its own: Ctrl-C at the terminal reaches only this process, which asks each run
    // once, so no run takes it for a second signal and dies mid-chunk.
    ::setpgid(0, 0);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the copied stdio buffers and exit handlers, and
    // status 127 makes poll() report the run as not ok.
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The write ends are already closed in the parent, so on a failed fork all four descriptors end
  // closed. On success, closing them lets read() return 0 once the child's copies are gone.
  if (pid < 0) {
    error = std::strerror(errno);
    ::close(out[0]);
    ::close(err[0]);
    return false;
  }
  Run run;
  run.path = path;
  run.pid = pid;
  run.out.fd = out[0];
  run.err.fd = err[0];
  // This flag makes emit() write to standard error and splice the device into JSON lines.
  run.err.err = true;
  runs_.push_back(std::move(run));
  return true;
}

// For example, the JSON line {"a":1} on the standard error of /dev/x comes out as
// {"device":"/dev/x","a":1}: the original text is kept after its opening brace. Every other line,
// from either stream, is led by "[PATH] ".
void DeviceRuns::emit(const Run& run, const Stream& stream, const std::string& line) {
  if (stream.err && json_ && line.rfind("{", 0) == 0) {
    std::fprintf(stderr, "{\"device\":%s,%s\n", jsonString(run.path).c_str(), line.c_str() + 1);
  } else {
    std::fprintf(stream.err ? stderr : stdout, "[%s] %s\n", run.path.c_str(), line.c_str());
  }
}

// Each complete line is emitted without its newline. An unfinished tail stays in pending until a
// later read completes it, or until end of stream, when it is emitted as it stands.
void DeviceRuns::passOn(Run& run, Stream& stream, bool atEnd) {
  for (std::size_t end; (end = stream.pending.find('\n')) != std::string::npos;) {
    emit(run, stream, stream.pending.substr(0, end));
    stream.pending.erase(0, end + 1);
  }
  if (atEnd && !stream.pending.empty()) {
    emit(run, stream, stream.pending);
    stream.pending.clear();
  }
  std::fflush(stream.err ? stderr : stdout);
}

// streams and owners run parallel to fds and point into runs_. runs_ is left unchanged until the
// reaping loop, so those pointers stay valid while the reads go on. Each ready stream gets one
// read of at most 4096 bytes per call.
std::vector<DeviceRuns::Ended> DeviceRuns::poll(int waitMs) {
  std::vector<Ended> ended;
  std::vector<pollfd> fds;
  std::vector<Stream*> streams;
  std::vector<Run*> owners;
  for (Run& r : runs_) {
    for (Stream* s : {&r.out, &r.err}) {
      if (s->fd < 0) continue;
      fds.push_back({s->fd, POLLIN, 0});
      streams.push_back(s);
      owners.push_back(&r);
    }
  }
  if (!fds.empty() && ::poll(fds.data(), fds.size(), waitMs) > 0) {
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // revents also reports a hung-up pipe, and the read below then returns 0 and closes the
      // stream.
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        streams[i]->pending.append(buffer, static_cast<std::size_t>(n));
        passOn(*owners[i], *streams[i], false);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        passOn(*owners[i], *streams[i], true);
        ::close(streams[i]->fd);
        streams[i]->fd = -1;
      }
    }
  } else if (fds.empty() && waitMs > 0) {
    ::usleep(static_cast<useconds_t>(std::min(waitMs, 100)) * 1000);
  }
  // A run has ended when both its outputs are closed and its process has been reaped.
  for (auto it = runs_.begin(); it != runs_.end();) {
    int status = 0;
    // The blocking waitpid is reached only after both pipes have been closed. ok holds only for a
    // normal exit with status 0, so a child killed by a signal counts as failed.
    if (it->out.fd < 0 && it->err.fd < 0 && ::waitpid(it->pid, &status, 0) == it->pid) {
      ended.push_back({it->path, WIFEXITED(status) && WEXITSTATUS(status) == 0});
      it = runs_.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

}  // namespace vantor::cli
