// Downloads to several devices at once, each in a process of its own: `vantor download --device
// PATH ...` (the choice of device reaches the USB library through the environment, and a process
// has one environment), so one device failing or going away never disturbs the others. Their
// output is passed on line by line: standard output and standard error lines led by "[PATH] ",
// JSON lines (with --progress=json) given a "device" field instead.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vantor::cli {

class DeviceRuns {
 public:
  // `arguments`: what follows "vantor download" for every device (its --device is added).
  DeviceRuns(std::vector<std::string> arguments, bool json);
  ~DeviceRuns();
  DeviceRuns(const DeviceRuns&) = delete;
  DeviceRuns& operator=(const DeviceRuns&) = delete;

  // Starts the download to the device at `path`; false with `error` set when it cannot.
  bool start(const std::string& path, std::string& error);

  struct Ended {
    std::string path;
    bool ok;  // exit status 0
  };
  // Passes on output for at most `waitMs` (less when a run ends) and returns the runs that
  // ended meanwhile.
  std::vector<Ended> poll(int waitMs);

  std::size_t running() const { return runs_.size(); }
  bool runningOn(const std::string& path) const;
  // Asks every run to stop (SIGTERM: each ends its transfer at a chunk boundary). A run is asked
  // once: a second signal would end it at once, in the middle of a chunk.
  void stopAll();

 private:
  struct Stream {
    int fd = -1;
    std::string pending;
    bool err = false;
  };
  struct Run {
    std::string path;
    pid_t pid = -1;
    bool asked = false;  // stopAll() has signalled it
    Stream out, err;
  };
  void passOn(Run& run, Stream& stream, bool atEnd);
  void emit(const Run& run, const Stream& stream, const std::string& line);

  std::vector<std::string> arguments_;
  bool json_;
  std::vector<Run> runs_;
};

}  // namespace vantor::cli
