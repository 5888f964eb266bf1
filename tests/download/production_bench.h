// The production line's test bench: several simulated devices on one road into them (the
// library's sim backend, each folder of Q8NV_SIM_DIR a device; or its usb backend through the
// libusb stand-in with several devices on its bus), `vantor` run against them in the foreground
// or in the background (to be signalled as a terminal's Ctrl-C would), and what is left
// afterwards: the simulators' journals and flash, and the processes of ours still running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace vantor::test {

extern const std::string kVantor;

struct Bench {
  enum class Road { Sim, Usb };
  Road road;
  std::vector<std::unique_ptr<SimProcess>> sims;
  std::vector<std::string> paths;    // each device's bus path on that road
  std::vector<std::string> serials;  // each device's serial number

  // `serials`: one per device ("" for none); by default Q8SN1, Q8SN2, ...
  Bench(Road r, int count, bool present = true, std::vector<std::string> serials = {});
  // The environment that puts the devices on the bus, for `env`.
  std::string env() const;
  // "env ... vantor ARGUMENTS", a shell command line.
  std::string vantor(const std::string& arguments) const;
};

inline constexpr Bench::Road kRoads[] = {Bench::Road::Sim, Bench::Road::Usb};
const char* roadName(Bench::Road r);

// A download file with `payload` bytes of serial flash at 0x1000, as fw<seed>.hdr in `dir`.
std::string firmware(const TempDir& dir, std::size_t payload, unsigned seed = 5);

// Waits until the simulator has ended all its connections, then returns its transfers.
std::vector<SimTransfer> settled(SimProcess& sim);

// A `vantor` command in the background, in a process group of its own as a terminal's job is,
// its outputs in `dir`. The destructor kills what is left of the group.
class BackgroundRun {
 public:
  BackgroundRun(const Bench& bench, const TempDir& dir, const std::string& arguments);
  ~BackgroundRun();
  std::string out() const;
  std::string err() const;
  // Waits until standard output (or error) holds `text` `count` times.
  bool waitFor(const std::string& text, int count = 1, std::chrono::seconds limit = std::chrono::seconds(60),
               bool inErr = false) const;
  // Sends `signal` to the group, as the terminal sends Ctrl-C to its job.
  void signalGroup(int signal);
  // Waits at most `limit` for the end; the exit status, or -1 (killed, or still running).
  int wait(std::chrono::seconds limit = std::chrono::seconds(60));
  // Ctrl-C, then the exit status.
  int interrupt();

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
};

// Runs a Python program on a file, with the file's path as its argument; its standard output,
// or "" with a failure recorded when it failed.
std::string python(const std::string& program, const std::string& file, const TempDir& scratch);

}  // namespace vantor::test
