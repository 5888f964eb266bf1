// CRS232TestDlg: the main panel, "Q8-NV (Downloader)". The operator picks up to four download
// files (F/W, GPS DB, Voice, Font), presses Download (the download engine) and watches the
// device's presence on the USB status button. It also carries the device console (Read USB)
// and the serial console, both created hidden.
//
// WM_PANEL_UPDATE (always returns 0), typed as PanelUpdate (app/panel_update.h):
//   code 0      Download button enabled or disabled; then the controls are refreshed from the
//               panel's data
//   code 1      device console text, appended to the console edit (emptied first when it holds
//               more than 16384 characters)
//   codes 2..5  the bar of slot code - 2 set to a position
// WM_COMM_TEXT: the serial port's line buffer is appended to the console edit (never emptied).
// WM_TIMER 1: the presence poll, run by the presence monitor's thread; its answer is shown by
// OnPresence. WM_SYSCOMMAND 16: the About box.
//
// Download runs the download engine on a worker thread (DownloadRun): the panel keeps painting
// its bars, status lines and presence picture meanwhile, and its commands (buttons and menus)
// are disabled, so input made during the transfer is dropped rather than run afterwards. After
// each slot one status line says how it ended and to which device it went, and the bar of a slot
// that failed turns red. Afterwards the keyboard is on the status list, where a stray Return or
// Space starts nothing. The status list follows its last line unless the operator has scrolled
// up; every line shows whole (its tip, and the list scrolls sideways).
//
// The presence face names the device it sees (bus path and serial) in its tip, and a status
// line says when a device comes or goes.
//
// The File menu's "Open Bundle..." takes a release bundle in place of the four Browse commands:
// it is checked on a worker (BundleOpening) while the commands are locked and the title says so;
// a bad one is refused in a message box that names it and says why, leaving the slots as they
// were; a sound one fills each slot with its member ("release.zip:fw.hdr", a slot the bundle
// lacks empty), appends the Browse line of each, puts the release's label in the window's title,
// and Download then sends from the bundle. Browse and Reset leave the bundle: its slots are
// emptied, the title restored.
//
// Neither Esc nor Enter closes the panel. Closing it while a download or a generator job of a
// tool panel runs asks first (OnTerminate, for SIGTERM, does not ask); then the download ends
// at its next chunk boundary, the jobs at their next file, and the panel closes once all have
// ended, saying how the download's slots ended in a box (not after a signal, when nobody may be
// there to read it) and on standard error.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/bundle_opening.h"
#include "app/console_reader.h"
#include "app/download_run.h"
#include "app/panel_quit.h"
#include "app/panel_update.h"
#include "app/presence_monitor.h"
#include "app/set_com_dlg.h"
#include "app/station_dlg.h"
#include "app/tool_jobs.h"
#include "bundle/bundle_slots.h"
#include "download/download_panel.h"
#include "download/usb_transport.h"
#include "platform/dialog.h"
#include "platform/panel_settings.h"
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
  serial::ComPortMap comPorts = serial::ComPortMap::fromMachine();
  // String resource 101: the About item of the window's menu; empty leaves the menu without it.
  std::string aboutMenuText = "Maxel Information(&A)...";
};

class CRS232TestDlg : public platform::CDialog, public DownloadRunPanel {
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
  // A confirmed Browse, or a file dropped on the slot's row: the slot takes `path`, one status
  // line says so, Download is enabled, and the file's folder is where the slot's next Browse
  // opens.
  void chooseSlotFile(int slot, const std::string& path);
  void OnDownload();
  void OnOpenBundle();
  void OnTimer(unsigned id);
  // The presence poll's answer, shown: the face and its tip, Read USB, the poll's period,
  // Download, and a status line when a device has come or gone.
  void OnPresence(const PresenceAnswer& answer);
  // Read USB: the device console starts on its own thread, the button disabled meanwhile.
  void OnReadUsb();
  void OnSelchangeComPort();
  void OnSelchangeComSpeed();
  void OnConnect();
  void OnSysCommand(unsigned id);
  void OnPanelUpdate(const PanelUpdate& update) override;
  platform::MessageResult OnCommText();
  // SIGTERM or SIGINT: closes every panel without asking, stopping what runs first.
  void OnTerminate();

  // The file chosen for a slot; empty when none.
  std::string slotPath(int slot) const;
  // The production station's settings for the files chosen here.
  download::station::StationSettings stationSettings() const;
  // The production station panel while it is open (from the Tools menu).
  CStationDlg* stationPanel() const { return m_station; }
  // Appends a line at the end of the status list, which follows it unless scrolled up.
  void appendStatusLine(const std::string& line) override;

  bool downloadRunning() const { return m_download != nullptr; }
  bool bundleChecking() const { return m_bundleOpening != nullptr; }
  ToolJobs& toolJobs() { return m_toolJobs; }
  // m_bUsbPresent: what the last presence poll found.
  bool usbPresent() const { return m_presence.present(); }
  // m_bReaderRunning: the device console reader runs.
  bool readerRunning() const { return m_consoleReader.running(); }

  // What the panel shows, for the tests.
  QListWidget* statusList() const { return m_statusList; }
  platform::CTextEdit* console() const { return m_console; }
  platform::CBitmapButton* usbButton() const { return m_usbButton; }
  widgets::CGradientProgressCtrl* progressBar(int slot) const { return m_progress[static_cast<std::size_t>(slot)]; }
  int usbFace() const { return m_nUsbFace; }
  QComboBox* portCombo() const { return m_portCombo; }
  QComboBox* speedCombo() const { return m_speedCombo; }
  const CSetComDlg& comSettings() const { return m_dlgSetCom; }
  bool serialConnected() const { return m_bSerialConnected; }

 protected:
  void DoDataExchange(platform::CDataExchange* pDX) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The download run's requests (DownloadRunPanel), on the panel's thread.
  void runMessageBox(const std::string& text) override;
  void runErrorBox(const std::string& text) override;
  void enableDownloadButton(bool enable) override;
  void setProgressRange(int slot, int lower, int upper) override;
  void setProgressPos(int slot, int position) override;
  void markSlot(int slot, bool failed) override;
  void runEnded(const std::vector<std::string>& results) override;

  // Closing (panel_closing.cpp).
  std::vector<std::string> busyWith();
  bool stillRunning();
  void beginQuit();
  // Disables (or enables again) every command of the panel: its buttons and menus.
  void lockCommands(bool locked);
  // Enables them again after a download or a bundle's check, the keyboard on `focus`.
  void resumeCommands(QWidget* focus);
  template <typename Run>
  void runToolPanel(Run run);

  // The end of a bundle's check, on the panel's thread.
  void bundleChecked(std::shared_ptr<const bundle::Bundle> bundle, const bundle::BundleCheck& check);
  // Leaves the bundle whose members fill the slots, if any: the slots are emptied.
  void leaveBundle();

  // The console's request could not be sent: the box says why, and Read USB is back.
  void readUsbRefused(const std::string& reason);

  void buildControls();
  void InitSerialSettings();
  void SetUsbFace(int id);
  // The slot's path: the panel datum its row shows.
  std::string& slotField(int slot);
  // Every slot's path, in slot order.
  std::array<std::string, download::kSlotCount> slotPaths() const;

  // A slot's row: the path it shows, its controls' ids and where each sits (dialog units). Its
  // texts are the slot table's (download/slot_table.h).
  struct Place {
    int x, y, width, height;
  };
  struct SlotRow {
    std::string CRS232TestDlg::*path;
    int pathId, browseId, progressId;
    Place caption, pathEdit, browse, bar;
  };
  static const SlotRow kSlotRows[download::kSlotCount];

  PanelOptions options_;
  platform::PanelSettings m_settings{"MainPanel"};  // the folder of each slot's Browse
  // Panel data.
  std::string m_strFwPath, m_strDbPath, m_strVoicePath, m_strFontPath;
  std::array<widgets::CGradientProgressCtrl*, download::kSlotCount> m_progress{};
  bool m_bBlinkPhase = false;
  CSetComDlg m_dlgSetCom;  // the serial settings record (m_nPort, m_nSpeed)
  serial::CComm m_comm;
  bool m_bSerialConnected = false;

  QListWidget* m_statusList = nullptr;
  platform::CTextEdit* m_console = nullptr;
  platform::CBitmapButton* m_usbButton = nullptr;
  QComboBox* m_portCombo = nullptr;
  QComboBox* m_speedCombo = nullptr;
  int m_nUsbFace = 0;
  PresenceMonitor m_presence;
  ConsoleReader m_consoleReader;
  DeviceIdentity m_shownDevice;  // the device the face shows (nothing while absent)
  std::unique_ptr<DownloadRun> m_download;
  std::unique_ptr<BundleOpening> m_bundleOpening;  // a bundle being checked
  std::shared_ptr<bundle::BundleSlots> m_bundle;   // the bundle whose members fill the slots
  QPointer<QWidget> m_focusBeforeCheck;            // where the keyboard goes on after a bundle's check
  bool m_bDownloadBeforeCheck = false;      // the Download button's state before a bundle's check
  QString m_titleBeforeCheck;               // the window's title then (the check shows in it)
  bool m_bSummaryOpen = false;  // the close summary is on screen: the panel waits for it
  ToolJobs m_toolJobs;
  int m_nToolPanelsOpen = 0;
  QPointer<CStationDlg> m_station;
  PanelQuit m_quit;
};

}  // namespace vantor::app
