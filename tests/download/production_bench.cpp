#include "tests/download/production_bench.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/download/fakes.h"
#include "tests/install/run_program.h"

namespace vantor::test {

using namespace std::chrono_literals;

// VANTOR_BIN_DIR comes from the build, so the tests run the program they were built with.
const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

Bench::Bench(Road r, int count, bool present, std::vector<std::string> serialsGiven) : road(r), serials(std::move(serialsGiven)) {
  for (int i = 0; i < count; ++i) {
    // Devices beyond the given serials get Q8SN1, Q8SN2, ... by position, so device i keeps the
    // number i + 1 whatever was passed.
    if (static_cast<std::size_t>(i) >= serials.size()) serials.push_back("Q8SN" + std::to_string(i + 1));
    SimProcess::Options options;
    options.serial = serials[static_cast<std::size_t>(i)];
    options.present = present;
    sims.push_back(std::make_unique<SimProcess>(options));
    // Device i's path is "sim-(i+1)" on the sim road and "1-4.(i+2)" on the usb road, so the first
    // device is sim-1 or 1-4.2.
    paths.push_back(road == Road::Sim ? "sim-" + std::to_string(i + 1) : "1-4." + std::to_string(i + 2));
  }
}

std::string Bench::env() const {
  std::string list;
  if (road == Road::Sim) {
    for (const auto& s : sims) list += (list.empty() ? "" : ":") + s->dir();
    // Folders are joined with ':' into Q8NV_SIM_DIR, one folder per device, in bench order.
    return "RZ8USB_BACKEND=sim Q8NV_SIM_DIR=" + list;
  }
  for (std::size_t i = 0; i < sims.size(); ++i) {
    // Each device becomes "path=folder", plus ",serial=S" when it has a serial; a "" serial leaves
    // the device without one.
    list += (list.empty() ? "" : ";") + paths[i] + "=" + sims[i]->dir() +
            (serials[i].empty() ? "" : ",serial=" + serials[i]);
  }
  // The device list is single-quoted because its ';' separators would otherwise end the shell
  // command.
  return "RZ8USB_BACKEND=usb LD_LIBRARY_PATH=" + std::string(VANTOR_LIB_DIR) + "/fakeusb 'FAKEUSB_DEVICES=" + list + "'";
}

std::string Bench::vantor(const std::string& arguments) const { return "env " + env() + " " + kVantor + " " + arguments; }

const char* roadName(Bench::Road r) { return r == Bench::Road::Sim ? "sim road" : "usb road"; }

std::string firmware(const TempDir& dir, std::size_t payload, unsigned seed) {
  // The file name carries the seed, so firmware with different seeds can live in one folder, while
  // the same seed overwrites.
  const std::string path = dir.file("fw" + std::to_string(seed) + ".hdr");
  writeBytes(path, makeDownloadFile(payload, 1, 2, 0x1000, seed));
  return path;
}

std::vector<SimTransfer> settled(SimProcess& sim) {
  // Polls up to 500 times, 10 ms apart, about five seconds; after that the transfers are returned
  // even if a connection is still open.
  for (int i = 0; i < 500 && sim.status()["connections"] != "0"; ++i) std::this_thread::sleep_for(10ms);
  return sim.transfers();
}

BackgroundRun::BackgroundRun(const Bench& bench, const TempDir& dir, const std::string& arguments)
    : out_(dir.file("background.out")), err_(dir.file("background.err")) {
  // "exec" replaces the shell with the command, so pid_ is the process that finally runs, and the
  // redirections land in out_ and err_.
  const std::string line = "exec " + bench.vantor(arguments) + " >" + out_ + " 2>" + err_;
  pid_ = fork();
  if (pid_ == 0) {
    // The child makes itself a group leader before exec, as the parent does below, whichever of
    // the two runs first.
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails; 127 is the shell's status for a command that could not be run.
    _exit(127);
  }
  setpgid(pid_, pid_);  // so that a signal to the group cannot come before the group exists
}

BackgroundRun::~BackgroundRun() {
  if (pid_ > 0) {
    // The negative pid signals the whole group, so any processes the command started die as well.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string BackgroundRun::out() const { return readText(out_); }
std::string BackgroundRun::err() const { return readText(err_); }

bool BackgroundRun::waitFor(const std::string& text, int count, std::chrono::seconds limit, bool inErr) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string now = inErr ? err() : out();
    int found = 0;
    // Searching again from at + 1 counts overlapping occurrences too; the whole file is read again
    // on each round, every 20 ms.
    for (std::size_t at = now.find(text); at != std::string::npos; at = now.find(text, at + 1)) ++found;
    if (found >= count) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

void BackgroundRun::signalGroup(int signal) { kill(-pid_, signal); }

int BackgroundRun::wait(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once reaped, the pid must not be signalled again, so the destructor is told by -1.
      pid_ = -1;
      // A run ended by a signal gives -1, the same value as a timeout; on a timeout pid_ is kept,
      // so the destructor still kills it.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  return -1;
}

int BackgroundRun::interrupt() {
  signalGroup(SIGINT);
  // Uses wait's default limit of 60 seconds.
  return wait();
}

std::string python(const std::string& program, const std::string& file, const TempDir& scratch) {
  const std::string script = scratch.file("check.py");
  // The script is always check.py in `scratch`, so each call overwrites the previous one.
  writeText(script, program);
  const ProgramRun run = runProgram("python3 " + script + " " + file, scratch.path().string());
  if (run.status != 0) {
    // ADD_FAILURE does not stop the test, so callers go on with the empty result, and their own
    // expectations fail on it.
    ADD_FAILURE() << "python: " << run.err;
    return {};
  }
  return run.out;
}

}  // namespace vantor::test
