/*
 * Runs the main panel modally and exposes it as the main window only while it runs.
 */
#include "app/rs232_test_app.h"

namespace vantor::app {

bool CRS232TestApp::InitInstance(PanelOptions options) {
  CRS232TestDlg dlg(std::move(options));
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return false;
}

}  // namespace vantor::app
