#include "app/rs232_test_app.h"

namespace vantor::app {

CRS232TestApp theApp;

platform::BOOL CRS232TestApp::InitInstance(PanelOptions options) {
  CRS232TestDlg dlg(std::move(options));
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return platform::FALSE;
}

}  // namespace vantor::app
