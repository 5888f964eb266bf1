// A q8nv-sim process for one test: started in a fresh temporary folder, with the environment of
// this process pointed at it (RZ8USB_BACKEND=sim, Q8NV_SIM_DIR=<folder>), so that librz8usb.so,
// loaded by the code under test, talks to it. On the usb road (VANTOR_TEST_ROAD=usb, with the
// libusb stand-in first on LD_LIBRARY_PATH since the process started; tests/fakeusb) it sets
// RZ8USB_BACKEND=usb and FAKEUSB_SIM_DIR=<folder> instead, so the library's real-device backend
// serves the same tests. The destructor stops the simulator, restores the
// environment and removes the folder. Failures to start or to control it throw
// std::runtime_error. Like our programs, it makes the process ignore SIGPIPE. Linking vantor_test_support also builds q8nv-sim and librz8usb.so.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantor::test {

// One parsed journal line (the format is in sim/README.md).
struct SimTransfer {
  int number = 0;
  std::string kind;                    // download, console, other, empty
  std::vector<std::uint8_t> preamble;  // the first message
  std::vector<std::size_t> writes;     // every message size in order (runs expanded)
  std::uint64_t payloadLength = 0;
  std::string sha256;                  // lower-case hex of the payload
  std::string store;                   // "nand.bin@8192" or "-"
  std::string end;                     // closed, unplugged
  std::string line;                    // the raw line
};

class SimProcess {
 public:
  struct Options {
    bool present = true;          // start plugged in
    int consoleIntervalMs = 100;  // period of the console's status line; 0 = none
    int sendTimeoutMs = 0;        // > 0: sets RZ8USB_SEND_TIMEOUT_MS for the library
    int recvTimeoutMs = 0;        // > 0: sets RZ8USB_RECV_TIMEOUT_MS for the library
    int busyWaitMs = -1;          // >= 0: how long a PIPE00 open waits for the transfer in progress
    std::string serial;           // the device's serial number (none when empty)
    long long fileSizeLimit = -1;  // >= 0: bytes a file of the simulator may grow to (RLIMIT_FSIZE),
                                   // a full disk for its flash model
  };

  SimProcess();
  explicit SimProcess(const Options& options);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& dir() const { return dir_; }
  pid_t pid() const { return pid_; }

  // Sends one control line and returns the reply line; throws when it does not start with "ok".
  std::string command(const std::string& line);
  void present() { command("present"); }
  void absent() { command("absent"); }
  void unplug() { command("unplug"); }
  void unplugAfter(std::uint64_t bytes) { command("unplug-after " + std::to_string(bytes)); }
  // Refuses the next `count` opens of `pipe` ("dev", "PIPE00", "PIPE01"); count < 0: until allow.
  void refuse(const std::string& pipe, int count = -1);
  void allow(const std::string& pipe) { command("allow " + pipe); }
  void stall() { command("stall"); }
  void resume() { command("resume"); }
  void say(const std::string& text);  // console text to PIPE01 readers (console on only)
  // The fields of "status" (present, stalled, console, transfers, connections).
  std::map<std::string, std::string> status();

  // The journal as it stands.
  std::vector<std::string> journalLines() const;
  std::vector<SimTransfer> transfers() const;
  // Waits until the journal holds at least `count` transfers (a transfer is journalled when it
  // ends, shortly after the host closed its descriptor) and returns them; throws on time-out.
  std::vector<SimTransfer> waitForTransfers(std::size_t count,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // The flash model: `length` bytes of flash kind `kind` at `address` as a preamble gives it
  // (512-byte pages for kind 3). Never-written bytes read as 0.
  std::vector<std::uint8_t> readFlash(int kind, std::uint32_t address, std::size_t length) const;
  std::string flashFile(int kind) const;  // path of the kind's model file

  // Stops the simulator now (the destructor does it otherwise); returns its exit status.
  int stop();

 private:
  std::string dir_;
  pid_t pid_ = -1;
  std::map<std::string, std::optional<std::string>> savedEnv_;
  void setEnv(const char* name, const std::string& value);
  void restoreEnv();
  void waitReady();
};

// Whether this test process runs on the usb road (VANTOR_TEST_ROAD=usb).
bool usbRoad();
// How the panels name a simulator's device with `serial` (empty: it has none) on this road:
// "sim-1, serial Q8-0001", "1-1, no serial".
std::string simDeviceNamed(const std::string& serial = std::string());

// SHA-256 of bytes, lower-case hex (to compare with the journal).
std::string sha256Hex(const void* data, std::size_t length);
// Parses one journal line; std::nullopt when it is not one.
std::optional<SimTransfer> parseJournalLine(const std::string& line);

}  // namespace vantor::test
