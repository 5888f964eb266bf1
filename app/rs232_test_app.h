// CRS232TestApp: the application object, owned by main(). It builds the main panel without a
// parent, makes it the main window and runs it modally; when the panel closes, the program ends.
#pragma once

#include "app/rs232_test_dlg.h"

namespace vantor::app {

class CRS232TestApp {
 public:
  // Runs the main panel until it closes. Returns false: no further message loop runs.
  bool InitInstance(PanelOptions options = PanelOptions());
  CRS232TestDlg* m_pMainWnd = nullptr;
};

}  // namespace vantor::app
