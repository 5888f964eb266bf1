// A device simulator for `vantor --simulate`: q8nv-sim from this program's folder, started in
// a private folder, with this process's environment pointed at it (RZ8USB_BACKEND=sim,
// Q8NV_SIM_DIR), so librz8usb.so talks to it. Stopped, and its folder removed, when the
// session ends.
#pragma once

#include <sys/types.h>

#include <string>

namespace vantor::app {

class SimulatorSession {
 public:
  SimulatorSession() = default;
  ~SimulatorSession();
  SimulatorSession(const SimulatorSession&) = delete;
  SimulatorSession& operator=(const SimulatorSession&) = delete;

  // Starts the simulator; on failure returns false and sets error().
  bool start();
  void stop();
  const std::string& dir() const { return dir_; }
  const std::string& error() const { return error_; }

 private:
  std::string dir_;
  std::string error_;
  pid_t pid_ = -1;
};

}  // namespace vantor::app
