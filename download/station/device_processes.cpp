#include "download/station/device_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantor::download::station {

DeviceProcesses::DeviceProcesses(std::string program, std::vector<std::string> arguments, int lingerMs)
    : program_(std::move(program)), arguments_(std::move(arguments)), linger_(lingerMs) {}

DeviceProcesses::~DeviceProcesses() {
  stopAll();
  std::vector<Line> lines;
  std::vector<Ended> ended;
  while (!runs_.empty()) {
    lines.clear();
    poll(1000, -1, lines, ended);
  }
}

bool DeviceProcesses::anyClosed() const {
  return std::any_of(runs_.begin(), runs_.end(), [](const Run& r) { return r.closed.has_value(); });
}

bool DeviceProcesses::runningOn(const std::string& path) const {
  return std::any_of(runs_.begin(), runs_.end(), [&](const Run& r) { return r.path == path; });
}

void DeviceProcesses::stopAll() {
  for (Run& r : runs_) {
    if (!r.asked) ::kill(r.pid, SIGTERM);
    r.asked = true;
  }
}

bool DeviceProcesses::start(const std::string& path, std::string& error) {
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
  std::vector<std::string> args = {program_, "download", "--device", "path:" + path, "--progress=json"};
  args.insert(args.end(), arguments_.begin(), arguments_.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Spawned, not forked: the child shares this process's memory until it runs the program, so
  // starting eight downloads from a panel's large process neither copies its page tables eight
  // times nor makes the panel's thread fault on pages marked copy-on-write meanwhile. The child
  // leads a process group of its own, with no signal blocked (the station blocks its stop
  // signals; the download sets up its own), and writes into the two pipes.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  ::posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    error = program_ + ": " + std::strerror(spawned);
    ::close(out[0]);
    ::close(err[0]);
    return false;
  }
  Run run;
  run.path = path;
  run.pid = pid;
  run.out.fd = out[0];
  run.err.fd = err[0];
  runs_.push_back(std::move(run));
  return true;
}

void DeviceProcesses::split(const Run& run, Stream& stream, bool error, bool atEnd, std::vector<Line>& lines) {
  for (std::size_t end; (end = stream.pending.find('\n')) != std::string::npos;) {
    lines.push_back({run.path, error, stream.pending.substr(0, end)});
    stream.pending.erase(0, end + 1);
  }
  if (atEnd && !stream.pending.empty()) {
    lines.push_back({run.path, error, stream.pending});
    stream.pending.clear();
  }
}

void DeviceProcesses::poll(int waitMs, int wakeFd, std::vector<Line>& lines, std::vector<Ended>& ended) {
  std::vector<pollfd> fds;
  std::vector<std::pair<Run*, bool>> owners;  // the run and whether it is its standard error
  for (Run& r : runs_) {
    if (r.out.fd >= 0) {
      fds.push_back({r.out.fd, POLLIN, 0});
      owners.emplace_back(&r, false);
    }
    if (r.err.fd >= 0) {
      fds.push_back({r.err.fd, POLLIN, 0});
      owners.emplace_back(&r, true);
    }
  }
  const std::size_t outputs = fds.size();
  if (wakeFd >= 0) fds.push_back({wakeFd, POLLIN, 0});
  // A process whose outputs are closed ends any moment: look for its end again soon.
  if (anyClosed()) waitMs = std::min(waitMs, 20);
  if (!fds.empty() && ::poll(fds.data(), fds.size(), waitMs) > 0) {
    for (std::size_t i = 0; i < outputs; ++i) {
      if (fds[i].revents == 0) continue;
      auto [run, error] = owners[i];
      Stream& stream = error ? run->err : run->out;
      char buffer[4096];
      const ssize_t n = ::read(stream.fd, buffer, sizeof buffer);
      if (n > 0) {
        stream.pending.append(buffer, static_cast<std::size_t>(n));
        split(*run, stream, error, false, lines);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        split(*run, stream, error, true, lines);
        ::close(stream.fd);
        stream.fd = -1;
      }
    }
  } else if (fds.empty() && waitMs > 0) {
    ::usleep(static_cast<useconds_t>(std::min(waitMs, 100)) * 1000);
  }
  for (Run& r : runs_) {
    if (r.out.fd < 0 && r.err.fd < 0 && !r.closed) r.closed = Clock::now();
  }
  reap(ended);
}

void DeviceProcesses::reap(std::vector<Ended>& ended) {
  const auto now = Clock::now();
  for (auto it = runs_.begin(); it != runs_.end();) {
    if (!it->closed) {
      ++it;
      continue;
    }
    int status = 0;
    const pid_t reaped = ::waitpid(it->pid, &status, WNOHANG);
    if (reaped == it->pid) {
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      ended.push_back({it->path, code, it->lingerSignals > 0});
      it = runs_.erase(it);
      continue;
    }
    if (reaped < 0 && errno != EINTR) {
      // Not ours to wait for any more (reaped elsewhere): its end cannot be known.
      ended.push_back({it->path, -1, it->lingerSignals > 0});
      it = runs_.erase(it);
      continue;
    }
    // Still running with both outputs closed: SIGTERM after the bound, SIGKILL after as long again,
    // to its whole group (whatever it started goes with it).
    if (now - *it->closed >= linger_ * (it->lingerSignals + 1) && it->lingerSignals < 2) {
      ::kill(-it->pid, it->lingerSignals == 0 ? SIGTERM : SIGKILL);
      ++it->lingerSignals;
    }
    ++it;
  }
}

}  // namespace vantor::download::station
