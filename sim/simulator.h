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
  int busyWaitMs = 1000;  // how long an open of PIPE00 waits for the transfer in progress
  std::string serial;     // the device's serial number, written to DIR/serial; empty: none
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
  using Clock = std::chrono::steady_clock;
  enum class Endpoint { Control, Dev, Pipe00, Pipe01 };
  struct Connection {
    int fd = -1;
    Endpoint endpoint = Endpoint::Control;
    std::unique_ptr<Transfer> transfer;  // Pipe00
    std::string pending;                 // Control: bytes of an unfinished line
    bool unplugged = false;  // cut by an unplug: held, silent, until the host closes it
    // Pipe00: the host has closed. What it wrote and got no answer for was not taken (it was
    // told so, or gave up waiting), so it is read and dropped.
    bool hostGone = false;
    // Pipe00: the open waits (unanswered) for the transfer in progress to end, until then.
    bool awaitingOpen = false;
    Clock::time_point openDeadline;
    // Pipe00: a slow device takes the last message (and answers it) only at `ackDue`.
    bool holding = false;
    std::vector<std::uint8_t> held;
    Clock::time_point ackDue;
    Clock::time_point rateClock;  // under `rate`: until when the bytes taken so far keep the device busy
  };

  void acceptOn(Endpoint endpoint);
  bool openAllowed(Endpoint endpoint);
  bool transferInProgress() const;
  void answerWaitingOpens();
  void readPipe00(Connection& c);
  void takeMessage(Connection& c, std::size_t size);
  void accept(Connection& c, const std::uint8_t* data, std::size_t size);
  void answer(Connection& c, const std::string& status);
  void takeHeldMessages();
  long long pollTimeoutUs() const;  // until the next timer, -1: none
  void readControl(Connection& c);
  void drain(Connection& c);
  std::string apply(const ControlCommand& command);
  void unplug();
  void interruptTransfers();
  void endConnection(Connection& c, bool unplugged);
  void cut(Connection& c);
  void consoleOn();
  void sendConsole(const std::string& text);
  void sendTo(int fd, const std::string& text);
  void consoleTick();
  void log(const std::string& text) const;
  void journal(const std::string& line);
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
  long long stallAfter_ = -1;   // bytes left before a stall; -1 none
  long long failWrite_ = 0;     // PIPE00 messages left until one is refused; 0 none
  long long slowMs_ = 0;        // each PIPE00 message is answered this much later
  long long rateBytesPerSecond_ = 0;  // and no faster than this (0: no limit)
  std::map<std::string, long long> refused_;  // pipe -> opens left to refuse (-1 = all)
  int transfers_ = 0;
  Clock::time_point started_;
  Clock::time_point nextTick_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace vantor::sim
