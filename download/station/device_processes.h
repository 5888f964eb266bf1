// Downloads to several devices at once, each in a process of its own: `vantor download --device
// path:PATH --progress=json ...` (the choice of device reaches the USB library through the
// environment, and a process has one environment), so one device failing or going away never
// disturbs the others. Each runs in a process group of its own: Ctrl-C at the terminal reaches
// only the station, which asks each download to stop once, so none takes a second signal for a
// hurry and ends in the middle of a chunk. Their output comes back line by line.
//
// Nothing here waits on a process: a run has ended once both its outputs are closed and its
// process is reaped. A process that closed both outputs but goes on running past `lingerMs` is
// sent SIGTERM, and SIGKILL after as long again; its end then says it lingered.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vantor::download::station {

class DeviceProcesses {
 public:
  // `program`: the vantor program; `arguments`: what follows "download --device path:PATH
  // --progress=json" for every device.
  DeviceProcesses(std::string program, std::vector<std::string> arguments, int lingerMs = 3000);
  // Asks every download still running to stop and waits for it: no process outlives this.
  ~DeviceProcesses();
  DeviceProcesses(const DeviceProcesses&) = delete;
  DeviceProcesses& operator=(const DeviceProcesses&) = delete;

  // Starts the download to the device at `path`; false with `error` set when it cannot.
  bool start(const std::string& path, std::string& error);

  struct Line {
    std::string path;  // the device
    bool error;        // from its standard error (where its JSON events are)
    std::string text;  // without its line end
  };
  struct Ended {
    std::string path;
    int status;              // the exit status, or 128 + the signal that ended it; -1: not known
    bool lingered = false;   // it closed its outputs but kept running, and was ended
  };
  // Waits at most `waitMs` for output or an end (less when `wakeFd` becomes readable), and
  // returns the lines and ends that came meanwhile, each run's lines before its end.
  void poll(int waitMs, int wakeFd, std::vector<Line>& lines, std::vector<Ended>& ended);

  std::size_t running() const { return runs_.size(); }
  bool runningOn(const std::string& path) const;
  // Asks every run to stop (SIGTERM: each ends its transfer at a chunk boundary and sends no
  // later slot). A run is asked once: a second signal would end it at once, mid-chunk.
  void stopAll();

 private:
  struct Stream {
    int fd = -1;
    std::string pending;
  };
  using Clock = std::chrono::steady_clock;
  struct Run {
    std::string path;
    pid_t pid = -1;
    bool asked = false;  // stopAll() has signalled it
    Stream out, err;
    std::optional<Clock::time_point> closed;  // when its second output closed
    int lingerSignals = 0;                    // SIGTERM, then SIGKILL, sent for lingering
  };
  static void split(const Run& run, Stream& stream, bool error, bool atEnd, std::vector<Line>& lines);
  // Reaps what has ended, without waiting, and ends what lingers.
  void reap(std::vector<Ended>& ended);
  bool anyClosed() const;

  std::string program_;
  std::vector<std::string> arguments_;
  std::chrono::milliseconds linger_;
  std::vector<Run> runs_;
};

}  // namespace vantor::download::station
