// CSetComDlg: the COM port settings dialog. The main panel keeps one as its serial settings
// record (m_nPort, m_nSpeed) and never runs it.
#pragma once

#include "platform/dialog.h"

namespace vantor::app {

class CSetComDlg : public platform::CDialog {
 public:
  explicit CSetComDlg(platform::UiServices services);

  int m_nPort = 0;   // COM port number, 1..10 when the dialog is confirmed
  int m_nSpeed = 0;  // bit/s

  // OK (id 1): takes the fields from the edits, checks the port's range, closes.
  void OnOK();

 protected:
  void DoDataExchange(platform::CDataExchange* pDX) override;
  void OnCommand(int id) override;

 private:
  bool valid_ = true;
};

}  // namespace vantor::app
