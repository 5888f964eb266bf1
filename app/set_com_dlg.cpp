/*
 * Lays out the COM Port Setting dialog and moves its two integer fields between the edits and
 * m_nPort and m_nSpeed. OnOK reads the edits through UpdateData, whose DoDataExchange records in
 * valid_ whether both parsed, and the dialog accepts only when they did.
 */
#include "app/set_com_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <string>

namespace vantor::app {
namespace {
constexpr int IDC_PORT_EDIT = 1007;
constexpr int IDC_SPEED_EDIT = 1008;
constexpr int IDOK_BUTTON = 1;
constexpr int IDCANCEL_BUTTON = 2;

// An integer field: the edit's text must be a whole number (within the range when given).
bool exchangeInt(platform::CDataExchange* pDX, int id, int& value, bool ranged, int lo, int hi) {
  // When loading, the current value goes into the edit; when saving, DDX_Text replaces this text
  // with the edit's, which is then parsed.
  std::string text = std::to_string(value);
  if (!pDX->m_bSaveAndValidate) {
    platform::DDX_Text(pDX, id, text);
    return true;
  }
  platform::DDX_Text(pDX, id, text);
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // strtol must consume the whole text: "12" passes, while "12a" or an empty edit fails, and on
  // any failure value is left as it was.
  if (text.empty() || *end != '\0') return false;
  if (ranged && (v < lo || v > hi)) return false;
  value = static_cast<int>(v);
  return true;
}
}  // namespace

CSetComDlg::CSetComDlg(platform::UiServices services) : CDialog(187, 68, 10, services) {
  setWindowTitle(QStringLiteral("COM Port Setting"));
  addControl(-1, new QLabel(QStringLiteral("COM Port:")), 15, 15, 40, 8);
  addControl(IDC_PORT_EDIT, new QLineEdit, 60, 13, 50, 12);
  addControl(-1, new QLabel(QStringLiteral("Speed :")), 15, 37, 40, 8);
  addControl(IDC_SPEED_EDIT, new QLineEdit, 60, 35, 50, 12);
  addControl(IDOK_BUTTON, new QPushButton(QStringLiteral("OK")), 130, 10, 50, 14);
  addControl(IDCANCEL_BUTTON, new QPushButton(QStringLiteral("Cancel")), 130, 32, 50, 14);
}

void CSetComDlg::DoDataExchange(platform::CDataExchange* pDX) {
  // When saving, a bad port stops the && before the speed edit is read, and the message in OnOK
  // names only the port's range.
  valid_ = exchangeInt(pDX, IDC_PORT_EDIT, m_nPort, true, 1, 10) &&
           exchangeInt(pDX, IDC_SPEED_EDIT, m_nSpeed, false, 0, 0);
}

void CSetComDlg::OnOK() {
  UpdateData(true);
  if (!valid_) {
    AfxMessageBox("Please enter an integer between 1 and 10.");
    return;
  }
  accept();
}

void CSetComDlg::OnCommand(int id) {
  if (id == IDOK_BUTTON) OnOK();
  else if (id == IDCANCEL_BUTTON) reject();
}

}  // namespace vantor::app
