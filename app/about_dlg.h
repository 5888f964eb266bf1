// CAboutDlg: "DOWNLOADER for Information", the program's version line and OK.
#pragma once

#include "platform/dialog.h"

namespace vantor::app {

class CAboutDlg : public platform::CDialog {
 public:
  explicit CAboutDlg(platform::UiServices services);

 protected:
  void OnCommand(int id) override;
};

}  // namespace vantor::app
