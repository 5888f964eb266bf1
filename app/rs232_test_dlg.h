// CRS232TestDlg: the main panel, "Q8-NV (Downloader)". The operator picks up to four download
// files (F/W, GPS DB, Voice, Font), presses Download (the download engine) and watches the
// device's presence on the USB status button. It also carries the device console (Read USB)
// and the serial console, both created hidden.
//
// WM_PANEL_UPDATE (always returns 0):
//   wParam 0      Download button enabled when lParam is non-zero, disabled when 0; then the
//                 controls are refreshed from the panel's data
//   wParam 1      lParam is a malloc'ed NUL-terminated text, now the panel's: appended to the
//                 console edit (emptied first when it holds more than 16384 characters), freed
//   wParam 2..5   the bar of slot wParam - 2 set to position lParam
// WM_COMM_TEXT: the serial port's line buffer is appended to the console edit (never emptied).
// WM_TIMER 1: the presence poll. WM_SYSCOMMAND 16: the About box.
//
// Download runs the download engine on a worker thread (DownloadRun): the panel keeps painting
// its bars, status lines and presence picture meanwhile, and its commands (buttons and menus)
// are disabled, so input made during the transfer is dropped rather than run afterwards. After
// each slot one status line says how it ended. The status list follows its last line unless the
// operator has scrolled up.
//
// Neither Esc nor Enter closes the panel. Closing it while a download or a generator job of a
// tool panel runs asks first (OnTerminate, for SIGTERM, does not ask); then the download ends
// at its next chunk boundary, the jobs at their next file, and the panel closes once all have
// ended, saying on standard error how the download's slots ended.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "app/download_run.h"
#include "app/set_com_dlg.h"
#include "app/tool_jobs.h"
#include "download/download_panel.h"
#include "download/usb_transport.h"
#include "platform/dialog.h"
#include "serial/comm.h"

class QListWidget;
class QComboBox;

namespace vantor::platform {
class CBitmapButton;
class CTextEdit;
}  // namespace vantor::platform
namespace vantor::widgets {
class CGradientProgressCtrl;
}

namespace vantor::app {

struct PanelOptions {
  platform::UiServices ui = platform::defaultUiServices();
  // The USB transfer library as the poll, Read USB and the download engine use it; nullptr:
  // librz8usb.so, loaded around each call.
  download::UsbTransport* transport = nullptr;
  serial::ComPortMap comPorts = serial::ComPortMap::fromMachine();
  // String resource 101: the About item of the window's menu; empty leaves the menu without it.
  std::string aboutMenuText = "Maxel Information(&A)...";
};

class CRS232TestDlg : public platform::CDialog, private DownloadRunPanel {
 public:
  explicit CRS232TestDlg(PanelOptions options = PanelOptions());
  ~CRS232TestDlg() override;

  bool OnInitDialog() override;
  platform::MessageResult WindowProc(platform::MessageCode msg, platform::MessageParam wParam,
                               platform::MessageValue lParam) override;
  void OnCommand(int id) override;

  // Commands.
  void OnReset();
  void OnBrowse(int slot);
  void OnDownload();
  void OnTimer(unsigned id);
  void OnReadUsb();
  void OnSelchangeComPort();
  void OnSelchangeComSpeed();
  void OnConnect();
  void OnSysCommand(unsigned id);
  platform::MessageResult OnPanelUpdate(platform::MessageParam wParam, platform::MessageValue lParam);
  platform::MessageResult OnCommText();
  // SIGTERM or SIGINT: closes every panel without asking, stopping what runs first.
  void OnTerminate();

  // The file chosen for a slot; empty when none.
  std::string slotPath(int slot) const;
  // Appends a line at the end of the status list, which follows it unless scrolled up.
  void appendStatusLine(const std::string& line) override;

  bool downloadRunning() const { return m_download != nullptr; }
  ToolJobs& toolJobs() { return m_toolJobs; }

  // Panel data.
  std::string m_strFwPath, m_strDbPath, m_strVoicePath, m_strFontPath;
  std::array<widgets::CGradientProgressCtrl*, download::kSlotCount> m_progress{};
  std::atomic<bool> m_bUsbPresent{false};
  std::atomic<bool> m_bReaderRunning{false};
  bool m_bBlinkPhase = false;
  CSetComDlg m_dlgSetCom;  // the serial settings record (m_nPort, m_nSpeed)
  serial::CComm m_comm;
  bool m_bSerialConnected = false;

  // What the panel shows, for the tests.
  QListWidget* statusList() const { return m_statusList; }
  platform::CTextEdit* console() const { return m_console; }
  platform::CBitmapButton* usbButton() const { return m_usbButton; }
  int usbFace() const { return m_nUsbFace; }
  QComboBox* portCombo() const { return m_portCombo; }
  QComboBox* speedCombo() const { return m_speedCombo; }

 protected:
  void DoDataExchange(platform::CDataExchange* pDX) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  friend int UsbConsoleThread(CRS232TestDlg* dlg, platform::WindowHandle panel);

  // The download run's requests (DownloadRunPanel), on the panel's thread.
  void runMessageBox(const std::string& text) override;
  void runErrorBox(const std::string& text) override;
  void enableDownloadButton(bool enable) override;
  void setProgressRange(int slot, int lower, int upper) override;
  void setProgressPos(int slot, int position) override;
  void runEnded(const std::vector<std::string>& results) override;

  // Closing (panel_closing.cpp).
  std::vector<std::string> busyWith();
  void beginQuit();
  void checkQuit();
  // Disables (or enables again) every command of the panel: its buttons and menus.
  void lockCommands(bool locked);
  template <typename Run>
  void runToolPanel(Run run);

  void buildControls();
  void InitSerialSettings();
  void SetUsbFace(int id);
  std::string* slotField(int slot);

  PanelOptions options_;
  download::LibraryUsbTransport libraryTransport_;
  download::UsbTransport* transport_;
  QListWidget* m_statusList = nullptr;
  platform::CTextEdit* m_console = nullptr;
  platform::CBitmapButton* m_usbButton = nullptr;
  QComboBox* m_portCombo = nullptr;
  QComboBox* m_speedCombo = nullptr;
  int m_nUsbFace = 0;
  std::atomic<bool> m_bStopConsole{false};
  std::thread m_consoleThread;
  std::unique_ptr<DownloadRun> m_download;
  QPointer<QWidget> m_focusBeforeDownload;  // where the keyboard goes on after the download
  ToolJobs m_toolJobs;
  int m_nToolPanelsOpen = 0;
  bool m_bQuitting = false;     // stopping what runs, then closing
  bool m_bTerminating = false;  // closing without asking (a signal)
  bool m_bQuitReady = false;    // nothing runs any more: the close goes through
};

// The device console reader: reads "PIPE01" while the device is present and posts what it
// reads to the panel (WM_PANEL_UPDATE code 1). Ends with 1.
int UsbConsoleThread(CRS232TestDlg* dlg, platform::WindowHandle panel);

}  // namespace vantor::app
