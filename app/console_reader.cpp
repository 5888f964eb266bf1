#include "app/console_reader.h"

#include <chrono>
#include <cstring>

#include "download/usb_library.h"
#include "download/usb_transport.h"

namespace vantor::app {
namespace {

constexpr std::size_t kConsoleRead = 64;
// After a failed or empty read the reader waits this long before it reads again, so a pipe
// that fails at once does not spin a processor until the poll notices the device has gone.
constexpr auto kReaderRetryPause = std::chrono::milliseconds(50);

}  // namespace

ConsoleReader::ConsoleReader(platform::WindowHandle window, PanelUpdateTarget& panel, const PresenceMonitor& presence)
    : window_(window), panel_(panel), presence_(presence) {}

ConsoleReader::~ConsoleReader() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool ConsoleReader::start() {
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();  // the last reader has ended: only its return is left
  running_ = true;
  thread_ = std::thread([this] { UsbConsoleThread(); });
  return true;
}

int ConsoleReader::UsbConsoleThread() {
  std::unique_ptr<download::UsbLibrary> library = download::UsbLibrary::load();
  char name[download::kPipeNameSize] = {};
  std::strcpy(name, download::kInputPipeName);
  const int fd = library ? library->openFile(name) : -1;
  download::FdPipe pipe(fd, download::FdPipe::Kind::Input);
  while (presence_.present() && !stop_.load()) {
    std::uint8_t buffer[kConsoleRead];
    const long n = fd == -1 ? -1 : pipe.read(buffer, sizeof buffer);
    if (n >= 0) {
      PostPanelUpdate(window_, panel_, ConsoleTextUpdate{std::string(reinterpret_cast<const char*>(buffer),
                                                                     static_cast<std::size_t>(n))});
    }
    if (n <= 0) std::this_thread::sleep_for(kReaderRetryPause);
  }
  pipe.close();
  library.reset();
  running_ = false;
  return 1;
}

}  // namespace vantor::app
