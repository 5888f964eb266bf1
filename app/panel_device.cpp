// The main panel's side of the presence poll and the device console: the poll's timer, the
// USB status picture, Read USB. Both talk to the device on threads of their own.
#include "app/pictures.h"
#include "app/resource_ids.h"
#include "app/rs232_test_dlg.h"
#include "download/status_lines.h"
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
  // The pipe's open may take a while (another transfer holds the device): it runs on the
  // console's thread, and the button stays disabled until the console has ended.
  if (!m_consoleReader.start()) return;
  EnableDlgItem(IDC_READ_USB, false);
}

void CRS232TestDlg::readUsbRefused(const std::string& reason) {
  // The console never ran: Read USB is as it was before the click.
  EnableDlgItem(IDC_READ_USB, true);
  MessageBox(std::string(download::kMsgCannotOpenUsb) + reason, "Error", platform::kInformationBox);
}

}  // namespace vantor::app
