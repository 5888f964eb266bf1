// The main panel's side of the presence poll and the device console: the poll's timer, the
// USB status picture, Read USB.
#include <cstring>

#include "app/pictures.h"
#include "app/resource_ids.h"
#include "app/rs232_test_dlg.h"
#include "download/status_lines.h"
#include "download/usb_library.h"
#include "platform/bitmap_button.h"

namespace vantor::app {

void CRS232TestDlg::SetUsbFace(int id) {
  m_nUsbFace = id;
  m_usbButton->LoadBitmaps(usbPicture(id));
}

void CRS232TestDlg::OnTimer(unsigned id) {
  // The poll itself runs on the monitor's thread; its answer comes back as OnPresence.
  if (id == kPresenceTimer) m_presence.requestPoll();
}

void CRS232TestDlg::OnPresence(const PresenceAnswer& answer) {
  const bool present = answer.present;
  // A status line when a device comes or goes (or another one is there now).
  const bool wasShown = m_nUsbFace == IDB_USB_PRESENT;
  if (wasShown && (!present || answer.device != m_shownDevice))
    appendStatusLine("-> Device disconnected: " + describeDevice(m_shownDevice));
  if (present && (!wasShown || answer.device != m_shownDevice))
    appendStatusLine("-> Device connected: " + describeDevice(answer.device));
  m_shownDevice = answer.device;
  m_usbButton->setToolTip(present ? QString::fromStdString("Device connected: " + describeDevice(answer.device))
                                  : QStringLiteral("No device connected"));
  if (present) {
    SetUsbFace(IDB_USB_PRESENT);
    m_usbButton->RedrawWindow();
    if (!m_consoleReader.running()) EnableDlgItem(IDC_READ_USB, true);
    SetTimer(kPresenceTimer, kPollSlowMs);
  } else {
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
  std::unique_ptr<download::UsbPipe> pipe = m_transport.openFile(name);
  if (!pipe) {
    MessageBox(download::kMsgCannotOpenUsb, "Error", platform::kInformationBox);
    return;
  }
  EnableDlgItem(IDC_READ_USB, false);
  const std::uint8_t request = 0x40;
  pipe->write(&request, 1);
  pipe->close();  // the panel has no further use for the output pipe
  m_consoleReader.start();
}

}  // namespace vantor::app
