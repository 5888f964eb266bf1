// The simulated device: serves the sockets of one folder in a single-threaded poll loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/control.h"
#include "sim/flash_model.h"
#include "sim/journal.h"
#include "sim/transfer.h"

namespace vantor::sim {

struct SimOptions {
  std::string dir;
  bool present = true;
  int consoleIntervalMs = 1000;
  bool quiet = false;
};

class Simulator {
 public:
  explicit Simulator(SimOptions options);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Creates the sockets and the ready file; false (with a message on stderr) on failure.
  bool start();
  // Serves until SIGTERM, SIGINT or "quit"; returns the exit status.
  int run();

 private:
  enum class Endpoint { Control, Dev, Pipe00, Pipe01 };
  struct Connection {
    int fd = -1;
    Endpoint endpoint = Endpoint::Control;
    std::unique_ptr<Transfer> transfer;  // Pipe00
    std::string pending;                 // Control: bytes of an unfinished line
    bool unplugged = false;  // cut by an unplug: held, silent, until the host closes it
    bool hungUpWhileStalled = false;  // the host closed during a stall: read it after resume
  };

  void acceptOn(Endpoint endpoint);
  bool openAllowed(Endpoint endpoint);
  void readPipe00(Connection& c);
  void readControl(Connection& c);
  void drain(Connection& c);
  std::string apply(const ControlCommand& command);
  void unplug();
  void endConnection(Connection& c, bool unplugged);
  void cut(Connection& c);
  void consoleOn();
  void sendConsole(const std::string& text);
  void sendTo(int fd, const std::string& text);
  void consoleTick();
  void log(const std::string& text) const;
  std::string path(const char* name) const { return options_.dir + "/" + name; }

  SimOptions options_;
  FlashModel flash_;
  Journal journal_;
  std::map<Endpoint, int> listeners_;
  std::vector<Connection> connections_;
  int signalFd_ = -1;
  bool present_;
  bool stalled_ = false;
  bool console_ = false;
  bool quit_ = false;
  long long unplugAfter_ = -1;  // bytes left before an unplug; -1 none
  std::map<std::string, long long> refused_;  // pipe -> opens left to refuse (-1 = all)
  int transfers_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point nextTick_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace vantor::sim
