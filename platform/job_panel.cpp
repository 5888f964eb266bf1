#include "platform/job_panel.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/plain_radio_button.h"

namespace vantor::platform {

void CJobPanel::addAddressBlock(int editId) {
  addControl(-1, panelLabel("Address"), 101, 0, 27, 8);
  addControl(-1, panelLabel("0x", Qt::AlignRight), 91, 10, 9, 8);
  auto* address = addControl(editId, new QLineEdit, 101, 8, 33, 12);
  address->setValidator(new UpperCaseValidator(address));
}

void CJobPanel::addFlashPortBlock() {
  addControl(-1, new QGroupBox(QStringLiteral("Flash Select")), 452, 26, 54, 40);
  addControl(-1, new QGroupBox(QStringLiteral("Port Select")), 452, 82, 54, 40);
  addControl(IDC_SERIAL, new CPlainRadioButton(QStringLiteral("Serial")), 460, 39, 33, 10);
  addControl(IDC_NAND, new CPlainRadioButton(QStringLiteral("NAND")), 460, 52, 35, 10);
  addControl(IDC_USB, new CPlainRadioButton(QStringLiteral("USB")), 460, 95, 29, 10);
  addControl(IDC_UART, new CPlainRadioButton(QStringLiteral("UART")), 460, 108, 34, 10);
}

void CJobPanel::keyPressEvent(QKeyEvent* e) {
  if (isEnterOutsideAPushButton(e, focusWidget())) {
    if (GetDlgItem(IDOK)->isEnabled()) OnStartJob();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace vantor::platform
