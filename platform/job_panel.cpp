/*
 * Builds the controls, keys and file intake that the panels derived from CJobPanel share, and
 * keeps their shared choices in the panel's settings group. Files picked in the dialog (pickFiles)
 * and files dropped on the list (takeDroppedFiles) both go through listFiles. listFiles stores the
 * folder of the first path, hands the paths to the derived panel's addFiles, then gives the fields
 * back to the controls. restoreJobChoices and keepJobChoices use the same three keys, and
 * keepJobChoices also has m_radios store its state.
 */
#include "platform/job_panel.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/file_drop.h"
#include "platform/plain_radio_button.h"

namespace vantor::platform {

CJobPanel::CJobPanel(int cx, int cy, int pointSize, UiServices services, const char* settingsGroup)
    : CDialog(cx, cy, pointSize, services), m_settings(settingsGroup) {}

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
  // Enter outside a push button is consumed either way and never reaches QDialog, so while OK is
  // disabled it does nothing. Other keys, Esc included, get QDialog's own handling.
  if (isEnterOutsideAPushButton(e, focusWidget())) {
    if (GetDlgItem(IDOK)->isEnabled()) OnStartJob();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace vantor::platform

namespace vantor::platform {

void CJobPanel::pickFiles(const char* title, const char* filter) {
  UpdateData(true);
  // A cancelled dialog gives no value. listFiles then gets an empty list, adds nothing, and still
  // gives the fields back to the controls.
  const auto chosen = services().files->openFiles(this, title, filter, m_settings.folder());
  listFiles(chosen ? *chosen : std::vector<std::string>());
}

void CJobPanel::takeDroppedFiles(QWidget* list) {
  // Every drop is welcome here, and several files may come at once.
  FileDrop::watch({list}, FileDrop::Count::Several, [] { return true; },
                  [this](const std::vector<std::string>& paths) {
                    UpdateData(true);
                    listFiles(paths);
                  });
}

void CJobPanel::listFiles(const std::vector<std::string>& paths) {
  if (!paths.empty()) {
    // Only the first path's folder is stored, so the next dialog opens where the first file of
    // this batch lay.
    m_settings.keepFolderOf(paths.front());
    addFiles(paths);
  }
  UpdateData(false);
}

void CJobPanel::restoreJobChoices(std::string& address, int& tempFileClean, std::string& outputFile) {
  address = m_settings.text("address", address);
  // Kept as a bool, so the int comes back as exactly 0 or 1. For example, a default of 5 with
  // nothing stored returns 1.
  tempFileClean = m_settings.flag("tempFileClean", tempFileClean != 0) ? 1 : 0;
  outputFile = m_settings.text("outputFile", outputFile);
}

void CJobPanel::keepJobChoices(const std::string& address, int tempFileClean, const std::string& outputFile) {
  m_settings.setText("address", address);
  m_settings.setFlag("tempFileClean", tempFileClean != 0);
  m_settings.setText("outputFile", outputFile);
  m_radios.keep(m_settings);
}

}  // namespace vantor::platform
