// The main panel's serial console: port listing, the two combo boxes, Connect, WM_COMM_TEXT.
#include <cstdio>
#include <QComboBox>
#include <QPushButton>
#include <cstdlib>
#include <cstring>

#include "app/resource_ids.h"
#include "app/rs232_test_dlg.h"
#include "platform/text_edit.h"

namespace vantor::app {

namespace {
// The number in an item's text after its first three characters ("COM12" gives 12), read as
// atoi does: leading digits, 0 when there are none.
int portNumberOf(const QString& item) {
  const std::string text = item.toStdString();
  return text.size() > 3 ? std::atoi(text.c_str() + 3) : 0;
}
}  // namespace

void CRS232TestDlg::InitSerialSettings() {
  for (const std::string& name : m_comm.portMap().portNames())
    m_portCombo->addItem(QString::fromStdString(name));
  // A sorted list: "115200" comes before "57600".
  m_speedCombo->addItem(QStringLiteral("115200"));
  m_speedCombo->addItem(QStringLiteral("57600"));
  m_speedCombo->model()->sort(0);
  m_speedCombo->setCurrentIndex(0);
  if (m_portCombo->count() > 0) {
    m_portCombo->setCurrentIndex(0);
    m_dlgSetCom.m_nPort = portNumberOf(m_portCombo->itemText(0));
    m_dlgSetCom.m_nSpeed = 115200;
  }
}

void CRS232TestDlg::OnSelchangeComPort() {
  m_dlgSetCom.m_nPort = portNumberOf(m_portCombo->currentText());
}

void CRS232TestDlg::OnSelchangeComSpeed() {
  m_dlgSetCom.m_nSpeed = std::atoi(m_speedCombo->currentText().toStdString().c_str());
}

void CRS232TestDlg::OnConnect() {
  auto* connect = item<QPushButton>(IDC_CONNECT);
  if (m_bSerialConnected) {
    m_comm.ClosePort();
    m_bSerialConnected = false;
    connect->setText(QStringLiteral("Connect"));
    return;
  }
  m_comm.SetParams(static_cast<std::uint8_t>(m_dlgSetCom.m_nPort),
                   static_cast<std::uint32_t>(m_dlgSetCom.m_nSpeed), 8, 0, 0);
  if (!m_comm.CreateEvents()) {
    std::fprintf(stderr, "vantor: serial link: %s\n", m_comm.LastError().message().c_str());
    return;
  }
  if (m_comm.OpenPort()) {
    m_comm.SetOwner(GetSafeHwnd());
    m_bSerialConnected = true;
    connect->setText(QStringLiteral("Connect OK!"));
  } else {
    // The box says what the operator has always seen; why, for whoever reads the log.
    std::fprintf(stderr, "vantor: serial link: %s\n", m_comm.LastError().message().c_str());
    AfxMessageBox("Fail connect!");
  }
}

platform::MessageResult CRS232TestDlg::OnCommText() {
  char text[1024] = {};
  const int length = std::min(m_comm.LineLength(), static_cast<int>(sizeof text) - 1);
  if (length > 0) std::memcpy(text, m_comm.LineBuffer(), static_cast<std::size_t>(length));
  m_console->AppendAtEnd(text);
  return 0;
}

}  // namespace vantor::app
