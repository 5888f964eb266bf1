/*
 * Builds the about box from an icon, a version label and an OK button placed at fixed coordinates;
 * OK is the default button and carries command id 1.
 */
#include "app/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/pictures.h"

namespace vantor::app {

CAboutDlg::CAboutDlg(platform::UiServices services) : CDialog(235, 49, 9, services) {
  setWindowTitle(QStringLiteral("DOWNLOADER for Information"));
  auto* icon = new QLabel;
  icon->setPixmap(applicationIcon().pixmap(32, 32));
  addControl(-1, icon, 11, 14, 20, 20);
  addControl(-1, new QLabel(QStringLiteral("Q8-NV Version 1.0")), 40, 18, 119, 8);
  auto* ok = addControl(1, new QPushButton(QStringLiteral("OK")), 178, 7, 50, 14);
  ok->setDefault(true);
}

// Only id 1, the OK button, closes the dialog; any other command is ignored.
void CAboutDlg::OnCommand(int id) {
  if (id == 1) accept();
}

}  // namespace vantor::app
