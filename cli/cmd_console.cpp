// vantor console [--usb | --serial PORT [--speed N]] [--device D] [--progress=json]: the device's
// text on standard output until Ctrl-C, or until the device goes away (then exit 1).
//   --usb     the device console: the request byte 0x40 on "PIPE00", then the text of "PIPE01"
//   --serial  the serial console: COMn or a device path, 8 data bits, no parity, one stop bit
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/device_choice.h"
#include "cli/json_output.h"
#include "common/stop_signals.h"
#include "download/usb_library.h"
#include "download/usb_transport.h"
#include "serial/com_port_map.h"
#include "serial/serial_port.h"

namespace vantor::cli {
namespace {

constexpr std::size_t kRead = 64;  // the device console is read 64 bytes at a time
constexpr auto kPresencePoll = std::chrono::seconds(1);
constexpr auto kReadRetryPause = std::chrono::milliseconds(50);  // after an empty or failed read

// The console's text: as it comes on standard output, or a "text" event per line.
class ConsoleOut {
 public:
  explicit ConsoleOut(JsonProgress* json) : json_(json) {}
  ~ConsoleOut() {
    if (json_ != nullptr && !pending_.empty()) json_->text(pending_);
  }
  void put(const std::uint8_t* data, std::size_t size) {
    if (json_ == nullptr) {
      std::fwrite(data, 1, size, stdout);
      std::fflush(stdout);
      return;
    }
    pending_.append(reinterpret_cast<const char*>(data), size);
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      std::string line = pending_.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      json_->text(line);
      pending_.erase(0, end + 1);
    }
  }

 private:
  JsonProgress* json_;
  std::string pending_;
};

class Console {
 public:
  Console(JsonProgress* json, const common::StopSignals& signals) : json_(json), signals_(signals), out_(json) {}
  bool stopped() const { return signals_.stopped(); }

  int fail(const std::string& text) {
    if (json_ != nullptr) json_->message("vantor console: " + text, true);
    else std::fprintf(stderr, "vantor console: %s\n", text.c_str());
    return kExitFailed;
  }

  int usb() {
    if (!oneDeviceChosen("console", json_)) return kExitFailed;
    download::LibraryUsbTransport transport;
    if (!download::probeDevice(transport)) return fail("no device");
    char name[download::kPipeNameSize] = {};
    std::strcpy(name, download::kOutputPipeName);
    std::unique_ptr<download::UsbPipe> request = transport.openFile(name);
    if (!request) {
      const std::string why = transport.openFailure();  // another transfer, say
      return fail(why.empty() ? "Can't open USB device." : "Can't open USB device: " + why);
    }
    const std::uint8_t byte = 0x40;
    if (!request->write(&byte, 1)) return fail("the device did not take the console request: " + request->lastFailure());
    request.reset();

    const auto library = download::UsbLibrary::load();
    std::strcpy(name, download::kInputPipeName);
    download::FdPipe input(library ? library->openFile(name) : -1, download::FdPipe::Kind::Input);
    if (input.fd() < 0) return fail("Can't open USB device.");
    auto lastPoll = std::chrono::steady_clock::now();
    while (!stopped()) {
      std::uint8_t buffer[kRead];
      const long n = input.read(buffer, sizeof buffer);
      if (n > 0) out_.put(buffer, static_cast<std::size_t>(n));
      else std::this_thread::sleep_for(kReadRetryPause);  // a pipe that has ended answers at once
      if (std::chrono::steady_clock::now() - lastPoll >= kPresencePoll) {
        lastPoll = std::chrono::steady_clock::now();
        if (!stopped() && !download::probeDevice(transport)) return fail("the device has gone");
      }
    }
    return kExitOk;
  }

  int serial(const std::string& port, std::uint32_t speed) {
    // A device path ("/dev/ttyUSB0") as it is, else a port name as the panels give it.
    const auto path = port.find('/') != std::string::npos ? std::optional<std::string>(port)
                                                            : serial::ComPortMap::fromMachine().resolve(port);
    if (!path) return fail(port + " names no serial port (COMn, or a device path such as /dev/ttyUSB0)");
    common::FileError error;
    const int fd = serial::openSerialPort(*path, serial::SerialFrame{speed, 8, 0, 0}, error);
    if (fd < 0) return fail(port + ": " + error.message());
    int status = kExitOk;
    while (!stopped()) {
      pollfd wait{fd, POLLIN, 0};
      const int ready = ::poll(&wait, 1, 500);
      if (ready <= 0) continue;
      std::uint8_t buffer[256];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        out_.put(buffer, static_cast<std::size_t>(n));
      } else if ((n < 0 && errno != EAGAIN && errno != EINTR) || (wait.revents & (POLLHUP | POLLERR)) != 0) {
        status = fail(port + " has gone");
        break;
      }
    }
    ::close(fd);
    return status;
  }

 private:
  JsonProgress* json_;
  const common::StopSignals& signals_;
  ConsoleOut out_;
};

}  // namespace

int runConsole(int argc, char** argv) {
  const Args args(argc, argv, optionRules("console"));
  // Ctrl-C and SIGTERM end the console (made before any thread).
  const common::StopSignals signals;
  std::unique_ptr<JsonOutput> jsonOutput;
  if (wantsJsonProgress(argc, argv)) jsonOutput = std::make_unique<JsonOutput>("console");
  JsonProgress* json = jsonOutput ? &jsonOutput->json() : nullptr;
  std::string problem;
  std::uint32_t speed = 115200;
  if (!args.ok()) problem = args.error();
  else if (!args.positional().empty()) problem = "unexpected argument " + args.positional().front();
  else if (args.has("--usb") && args.has("--serial")) problem = "--usb and --serial exclude each other";
  else if (const std::string error = progressOptionError(args); !error.empty()) problem = error;
  else if (args.has("--speed") && (args.value("--speed") != "115200" && args.value("--speed") != "57600"))
    problem = "--speed takes 115200 or 57600";
  else if (args.has("--speed") && !args.has("--serial")) problem = "--speed is for --serial";
  else if (args.has("--device") && args.has("--serial")) problem = "--device is for --usb";
  if (!problem.empty()) return usageError("console", problem, json);
  if (args.has("--speed")) speed = static_cast<std::uint32_t>(std::stoul(*args.value("--speed")));
  applyDeviceChoice(args.value("--device"));
  Console console(json, signals);
  return args.has("--serial") ? console.serial(*args.value("--serial"), speed) : console.usb();
}

}  // namespace vantor::cli
