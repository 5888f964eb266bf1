#include "app/console_reader.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "download/usb_library.h"
#include "download/usb_transport.h"

namespace vantor::app {
namespace {

constexpr std::size_t kConsoleRead = 64;
constexpr std::uint8_t kConsoleRequest = 0x40;
// After a failed or empty read the reader waits this long before it reads again, so a pipe
// that fails at once does not spin a processor until the poll notices the device has gone.
constexpr auto kReaderRetryPause = std::chrono::milliseconds(50);

}  // namespace

ConsoleReader::ConsoleReader(platform::WindowHandle window, PanelUpdateTarget& panel, const PresenceMonitor& presence,
                             Refused refused)
    : panel_(panel), presence_(presence), refused_(std::move(refused)), worker_(window) {}

bool ConsoleReader::start() {
  return worker_.start([this](const std::atomic<bool>& stop) { return UsbConsoleThread(stop); },
                       [refused = refused_](const std::optional<std::string>& reason) {
                         if (reason) refused(*reason);
                       });
}

std::optional<std::string> ConsoleReader::UsbConsoleThread(const std::atomic<bool>& stop) {
  char name[download::kPipeNameSize] = {};
  {
    // The request: the library is loaded around the open, and the pipe has no further use
    // once the byte is written (whether the device took it is not asked).
    download::LibraryUsbTransport transport;
    std::strcpy(name, download::kOutputPipeName);
    std::unique_ptr<download::UsbPipe> request = transport.openFile(name);
    if (!request) return transport.openFailure();
    request->write(&kConsoleRequest, 1);
  }

  std::unique_ptr<download::UsbLibrary> library = download::UsbLibrary::load();
  std::strcpy(name, download::kInputPipeName);
  const int fd = library ? library->openFile(name) : -1;
  download::FdPipe pipe(fd, download::FdPipe::Kind::Input);
  while (presence_.present() && !stop.load()) {
    std::uint8_t buffer[kConsoleRead];
    const long n = fd == -1 ? -1 : pipe.read(buffer, sizeof buffer);
    if (n >= 0) {
      PostPanelUpdate(worker_.window(), panel_,
                      ConsoleTextUpdate{std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n))});
    }
    if (n <= 0) std::this_thread::sleep_for(kReaderRetryPause);
  }
  pipe.close();
  library.reset();
  return std::nullopt;
}

}  // namespace vantor::app
