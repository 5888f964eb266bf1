// CStationDlg: the production station panel, "Production Station". It shows the release it
// downloads (the bundle's label, or the four files), the log file, one tile per attached device
// (app/station_tile.h), the counters of the run (done, failed, devices per hour), what the
// station is doing and its messages, and Start and Stop.
//
// Start runs the production station (download/station/station.h, the same that `vantor
// download --station --all-devices` runs) on a worker thread (StationRun): every device is
// downloaded to as it is plugged in, all at once, each by a `vantor download` of its own. The
// station's reports reach the panel on its thread; the panel never waits for a device. Stop asks
// every download to end at a chunk boundary; the run ends once each has ended and is logged.
//
// Keys: Alt+S Start, Alt+T Stop, Alt+L the log file, Tab through the tiles; Esc closes (as the
// window's close button does), Enter closes nothing. Closing while downloads run asks first (No
// is the default); then every download ends at a chunk boundary, the panel and standard error
// say what each of those devices holds, and only then the panel closes. OnTerminate (a signal)
// does the same without asking.
#pragma once

#include <QPointer>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/panel_quit.h"
#include "app/station_board.h"
#include "app/station_run.h"
#include "download/station/station.h"
#include "platform/dialog.h"
#include "platform/panel_settings.h"

class QLabel;
class QListWidget;
class QScrollArea;
class QVBoxLayout;

namespace vantor::app {

class StationTile;

inline constexpr int IDC_ST_START = 2001;
inline constexpr int IDC_ST_STOP = 2002;
inline constexpr int IDC_ST_LOG_FILE = 2003;
inline constexpr int IDC_ST_RELEASE = 2004;
inline constexpr int IDC_ST_LOG_PATH = 2005;
inline constexpr int IDC_ST_DONE = 2006;
inline constexpr int IDC_ST_FAILED = 2007;
inline constexpr int IDC_ST_RATE = 2008;
inline constexpr int IDC_ST_STATUS = 2009;
inline constexpr int IDC_ST_MESSAGES = 2010;

// The timer that brings the devices-per-hour figure up to date while the station runs.
inline constexpr unsigned kRateTimer = 1;

struct StationPanelOptions {
  platform::UiServices ui = platform::defaultUiServices();
  // The release, the log and the program that downloads to each device; the panel serves every
  // device as it is plugged in, all at once.
  download::station::StationSettings settings;
  // Where the station looks for devices (the USB library's list).
  download::station::DeviceBus bus = download::station::attachedDevices;
};

class CStationDlg : public platform::CDialog, public StationRunPanel {
 public:
  explicit CStationDlg(StationPanelOptions options);
  ~CStationDlg() override;

  bool OnInitDialog() override;
  platform::MessageResult WindowProc(platform::MessageCode msg, platform::MessageParam wParam,
                                     platform::MessageValue lParam) override;
  void OnCommand(int id) override;

  void OnStart();
  void OnStop();
  void OnLogFile();
  // SIGTERM or SIGINT: closes without asking, stopping the downloads first.
  void OnTerminate();

  bool running() const { return run_ != nullptr; }
  const StationBoard& board() const { return board_; }
  // The tiles as shown, in order; for the tests.
  std::vector<StationTile*> tiles() const;
  QListWidget* messages() const { return messages_; }
  std::string statusText() const;
  const download::station::StationSettings& settings() const { return options_.settings; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The station's reports, on the panel's thread (station_dlg_reports.cpp).
  void stationReport(const download::station::StationReport& report) override;
  void stationEnded(bool ok) override;
  void logRefused(const std::string& error);
  void ended(const download::station::StationDevice& device, const download::station::DeviceRecord& record);
  void logFailed(const download::station::StationDevice& device, const std::string& error);

  void buildControls();
  void syncTiles();
  void showTile(const DeviceTile* tile);
  void showCounters();
  void setStatus(const std::string& text);
  void addMessage(const std::string& text);
  // In the status line and the messages alike.
  void showProblem(const std::string& text);
  void enableCommands();
  std::vector<std::string> downloading() const;
  void requestStop();
  // Closing (station_dlg_closing.cpp).
  void beginQuit();
  void reportStopped(bool toStandardError);

  StationPanelOptions options_;
  platform::PanelSettings remembered_{"StationPanel"};  // the folder the log was last chosen in
  StationBoard board_;
  std::unique_ptr<StationRun> run_;
  bool stopAsked_ = false;
  // The devices that were downloading when the stop was asked, and, once each has ended, what
  // it holds.
  std::set<std::string> stoppedPaths_;
  std::vector<download::station::DeviceRecord> stoppedRecords_;

  QLabel* release_ = nullptr;
  QLabel* logPath_ = nullptr;
  QLabel* status_ = nullptr;
  QScrollArea* tileArea_ = nullptr;
  QWidget* tileBox_ = nullptr;
  QVBoxLayout* tileLayout_ = nullptr;
  QLabel* noTiles_ = nullptr;
  std::map<std::string, QPointer<StationTile>> tileWidgets_;
  QListWidget* messages_ = nullptr;
  PanelQuit quit_;
};

inline constexpr const char* kStationTitle = "Production Station";

// A device as the panel names it: "1-4.2 (serial Q8A)", or its path alone.
std::string stationDeviceName(const download::station::StationDevice& device);

// The release as the panel shows it: the bundle's label, or each slot's file.
std::string releaseText(const download::station::StationSettings& settings);

}  // namespace vantor::app
