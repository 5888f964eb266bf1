// The presence poll, Read USB and the device console reader of the main panel.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/pictures.h"
#include "app/resource_ids.h"
#include "app/rs232_test_dlg.h"
#include "download/status_lines.h"
#include "download/usb_library.h"
#include "download/usb_transport.h"
#include "platform/bitmap_button.h"

namespace vantor::app {

namespace {
constexpr std::size_t kConsoleRead = 64;
// After a failed or empty read the reader waits this long before it reads again, so a pipe
// that fails at once does not spin a processor until the poll notices the device has gone.
constexpr auto kReaderRetryPause = std::chrono::milliseconds(50);
}  // namespace

void CRS232TestDlg::SetUsbFace(int id) {
  m_nUsbFace = id;
  m_usbButton->LoadBitmaps(usbPicture(id));
}

void CRS232TestDlg::OnTimer(unsigned id) {
  if (id == kQuitTimer) {
    checkQuit();
    return;
  }
  if (id != kPresenceTimer) return;
  if (download::probeDevice(*transport_)) {
    m_bUsbPresent = true;
    SetUsbFace(IDB_USB_PRESENT);
    m_usbButton->RedrawWindow();
    if (!m_bReaderRunning) EnableDlgItem(IDC_READ_USB, true);
    SetTimer(kPresenceTimer, kPollSlowMs);
  } else {
    m_bUsbPresent = false;
    SetUsbFace(m_bBlinkPhase ? IDB_USB_ABSENT_B : IDB_USB_ABSENT_A);
    m_bBlinkPhase = !m_bBlinkPhase;
    m_usbButton->RedrawWindow();
    EnableDlgItem(IDC_DOWNLOAD, false);
  }
  UpdateData(false);
}

void CRS232TestDlg::OnReadUsb() {
  char name[download::kPipeNameSize] = {};
  std::strcpy(name, download::kOutputPipeName);
  std::unique_ptr<download::UsbPipe> pipe = transport_->openFile(name);
  if (!pipe) {
    MessageBox(download::kMsgCannotOpenUsb, "Error", platform::kInformationBox);
    return;
  }
  EnableDlgItem(IDC_READ_USB, false);
  m_bReaderRunning = true;
  const std::uint8_t request = 0x40;
  pipe->write(&request, 1);
  pipe->close();  // the panel has no further use for the output pipe
  if (m_consoleThread.joinable()) m_consoleThread.join();  // the last reader has ended
  m_consoleThread = std::thread([this, window = GetSafeHwnd()] { UsbConsoleThread(this, window); });
}

int UsbConsoleThread(CRS232TestDlg* dlg, platform::WindowHandle panel) {
  std::unique_ptr<download::UsbLibrary> library = download::UsbLibrary::load();
  char name[download::kPipeNameSize] = {};
  std::strcpy(name, download::kInputPipeName);
  const int fd = library ? library->openFile(name) : -1;
  download::FdPipe pipe(fd, download::FdPipe::Kind::Input);
  while (dlg->m_bUsbPresent.load() && !dlg->m_bStopConsole.load()) {
    std::uint8_t buffer[kConsoleRead];
    const long n = fd == -1 ? -1 : pipe.read(buffer, sizeof buffer);
    if (n >= 0) {
      char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
      if (block) {
        std::memcpy(block, buffer, static_cast<std::size_t>(n));
        block[n] = '\0';
        if (!platform::PostMessage(panel, platform::WM_PANEL_UPDATE, 1,
                                   reinterpret_cast<platform::MessageValue>(block), platform::FreeBlock))
          std::free(block);
      }
    }
    if (n <= 0) std::this_thread::sleep_for(kReaderRetryPause);
  }
  pipe.close();
  library.reset();
  dlg->m_bReaderRunning = false;
  return 1;
}

}  // namespace vantor::app
