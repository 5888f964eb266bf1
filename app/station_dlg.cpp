/*
 * Builds the production station panel and runs its commands: a release summary, Start and Stop,
 * the log file choice, counters, a scrolling tile area and a message list. OnStart resets the
 * StationBoard and starts a StationRun on a copy of the settings in loop and all-devices mode,
 * with a once-a-second timer that redraws the counters through WindowProc. Stop only asks the run
 * to end, remembering which devices were downloading. enableCommands derives each button's state
 * from whether a run exists, whether a stop was asked and whether the panel is quitting.
 */
#include "app/station_dlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <filesystem>

#include "app/pictures.h"
#include "app/text_list.h"
#include "download/slot_report.h"

namespace vantor::app {

using platform::MessageCode;
using platform::MessageParam;
using platform::MessageResult;
using platform::MessageValue;

namespace {

QLabel* label(const char* caption) { return new QLabel(QString::fromLatin1(caption)); }

QLabel* bigLabel() {
  auto* l = new QLabel;
  QFont f = l->font();
  // Five points above the default size, and bold, for the counters.
  f.setPointSize(f.pointSize() + 5);
  f.setBold(true);
  l->setFont(f);
  return l;
}

// True when at least one slot has a file; Start and the initial status text depend on it.
bool anyFile(const download::station::StationSettings& settings) {
  for (const std::string& f : settings.files) {
    if (!f.empty()) return true;
  }
  return false;
}

}  // namespace

std::string stationDeviceName(const download::station::StationDevice& d) {
  // The bus path alone, or with the serial appended as "path (serial 123)".
  return d.path + (d.serial.empty() ? "" : " (serial " + d.serial + ")");
}

std::string releaseText(const download::station::StationSettings& settings) {
  const download::station::ReleaseBundle& release = settings.release;
  std::vector<std::string> slots;
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    const std::string& file = settings.files[static_cast<std::size_t>(slot)];
    if (file.empty()) continue;
    // A bundle's member by its name in the bundle, a file by its own name.
    const std::string member = release.file + ":";
    // rfind at position 0 is a prefix test, and the prefix is tried only when a bundle is set.
    const std::string name = !release.empty() && file.rfind(member, 0) == 0
                                 ? file.substr(member.size())
                                 : std::filesystem::path(file).filename().string();
    slots.push_back(std::string(download::slotLabel(slot)) + ": " + name);
  }
  if (slots.empty()) return "No release: no download file is given";
  std::string text;
  if (!release.empty())
    text = "Bundle \"" + release.label + "\" (" + std::filesystem::path(release.file).filename().string() + ")";
  // Two slots a line.
  for (std::size_t i = 0; i < slots.size(); ++i) text += (i % 2 == 0 ? (text.empty() ? "" : "\n") : "    ") + slots[i];
  return text;
}

CStationDlg::CStationDlg(StationPanelOptions options)
    : CDialog(420, 322, 9, options.ui),
      options_(std::move(options)),
      board_(options_.settings.files),
      quit_(*this, [this] { return run_ != nullptr; }) {
  setWindowTitle(QString::fromLatin1(kStationTitle));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowIcon(applicationIcon());
  buildControls();
}

CStationDlg::~CStationDlg() {
  // No report reaches the panel from now on; a run still going (the panel was not closed the
  // normal way) is stopped at a chunk boundary and waited for.
  DestroyMessageWindow();
  run_.reset();
}

void CStationDlg::buildControls() {
  addControl(-1, label("Release:"), 6, 7, 40, 8);
  release_ = addControl(IDC_ST_RELEASE, new QLabel, 50, 7, 290, 34);
  release_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  release_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* start = addControl(IDC_ST_START, new QPushButton(QStringLiteral("&Start")), 350, 6, 64, 20);
  auto* stop = addControl(IDC_ST_STOP, new QPushButton(QStringLiteral("S&top")), 350, 29, 64, 20);
  start->setToolTip(QStringLiteral("Download the release to every device plugged in, each as it comes"));
  stop->setToolTip(QStringLiteral("Stop: each download ends at its next block, and no further device is served"));
  for (QPushButton* b : {start, stop}) {
    QFont f = b->font();
    f.setPointSize(f.pointSize() + 2);
    f.setBold(true);
    b->setFont(f);
  }

  addControl(-1, label("Log file:"), 6, 46, 40, 8);
  logPath_ = addControl(IDC_ST_LOG_PATH, new QLabel, 50, 46, 236, 8);
  logPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  addControl(IDC_ST_LOG_FILE, new QPushButton(QStringLiteral("&Log File...")), 290, 43, 54, 14)
      ->setToolTip(QStringLiteral("Choose the file each device's record is added to"));

  addControl(IDC_ST_DONE, bigLabel(), 6, 62, 90, 16);
  addControl(IDC_ST_FAILED, bigLabel(), 100, 62, 90, 16);
  addControl(IDC_ST_RATE, bigLabel(), 194, 62, 150, 16);
  status_ = addControl(IDC_ST_STATUS, new QLabel, 6, 81, 408, 10);

  addControl(-1, label("Devices:"), 6, 94, 60, 8);
  tileArea_ = addControl(-1, new QScrollArea, 6, 104, 408, 150);
  // The box stretches to the area's width, so the tiles fill it across.
  tileArea_->setWidgetResizable(true);
  tileArea_->setFocusPolicy(Qt::NoFocus);
  tileBox_ = new QWidget;
  tileLayout_ = new QVBoxLayout(tileBox_);
  tileLayout_->setContentsMargins(4, 4, 4, 4);
  tileLayout_->setSpacing(6);
  noTiles_ = new QLabel(QStringLiteral("No device yet: press Start, then plug the devices in."));
  tileLayout_->addWidget(noTiles_);
  // The stretch at the end keeps what sits above it packed at the top.
  tileLayout_->addStretch();
  tileArea_->setWidget(tileBox_);

  addControl(-1, label("Messages:"), 6, 258, 60, 8);
  messages_ = addControl(IDC_ST_MESSAGES, new QListWidget, 6, 268, 408, 48);
}

bool CStationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  release_->setText(QString::fromStdString(releaseText(options_.settings)));
  // The whole of it where the panel has no room: the bundle's path and SHA-256, each file's path.
  std::string whole = options_.settings.release.empty() ? "" : download::station::releaseLine(options_.settings.release);
  for (const std::string& f : options_.settings.files) {
    if (!f.empty()) whole += (whole.empty() ? "" : "\n") + f;
  }
  release_->setToolTip(QString::fromStdString(whole));
  // Who signed the release, before the first device is served.
  if (!options_.settings.release.signature.empty()) addMessage("Release " + options_.settings.release.signature);
  logPath_->setText(QString::fromStdString(options_.settings.logPath.empty() ? "none" : options_.settings.logPath));
  showCounters();
  setStatus(anyFile(options_.settings) ? "Press Start, then plug the devices in." : "Nothing to download.");
  enableCommands();
  // Start takes the keyboard only when it is enabled, that is when there is something to download.
  if (QWidget* start = GetDlgItem(IDC_ST_START); start->isEnabled()) start->setFocus();
  return true;
}

MessageResult CStationDlg::WindowProc(MessageCode msg, MessageParam wParam, MessageValue lParam) {
  // The rate timer only refreshes the counters, so the per-hour figure keeps moving while no
  // report arrives.
  if (msg == platform::WM_TIMER && wParam == kRateTimer) {
    showCounters();
    return 0;
  }
  return CDialog::WindowProc(msg, wParam, lParam);
}

void CStationDlg::OnCommand(int id) {
  switch (id) {
    case IDC_ST_START: OnStart(); break;
    case IDC_ST_STOP: OnStop(); break;
    case IDC_ST_LOG_FILE: OnLogFile(); break;
    default: break;
  }
}

// ---- Commands ----

void CStationDlg::OnStart() {
  // Ignored while a run exists, while the panel is quitting, or when no file is given, whatever
  // called it.
  if (run_ || quit_.quitting() || !anyFile(options_.settings)) return;
  board_.begin(StationBoard::Clock::now());
  syncTiles();
  stopAsked_ = false;
  stoppedPaths_.clear();
  stoppedRecords_.clear();
  // A copy: loop and allDevices are set for this run only, and options_.settings keeps the files
  // and log path as chosen.
  download::station::StationSettings settings = options_.settings;
  settings.loop = true;        // until stopped
  settings.allDevices = true;  // every device as it comes, side by side
  run_ = std::make_unique<StationRun>(GetSafeHwnd(), *this, std::move(settings), options_.bus);
  run_->start();
  SetTimer(kRateTimer, 1000);
  showCounters();
  setStatus("Starting...");
  addMessage("Station started" +
             (options_.settings.logPath.empty() ? std::string(" (no log)") : ", logging to " + options_.settings.logPath));
  enableCommands();
  // The keyboard moves to Stop, the one button still enabled once a run exists.
  GetDlgItem(IDC_ST_STOP)->setFocus();
}

void CStationDlg::OnStop() { requestStop(); }

void CStationDlg::requestStop() {
  // A second Stop, or one with no run, does nothing; enableCommands disables the button meanwhile.
  if (!run_ || stopAsked_) return;
  stopAsked_ = true;
  const std::vector<std::string> busy = downloading();
  // The devices downloading when Stop was asked are remembered; they end at a chunk boundary
  // rather than at once.
  stoppedPaths_.insert(busy.begin(), busy.end());
  run_->requestStop();
  setStatus(busy.empty() ? "Stopping..." : "Stopping: " + joined(busy) + " end at a chunk boundary...");
  enableCommands();
}

void CStationDlg::OnLogFile() {
  // The log file can change only while idle, since each run takes its own copy of the settings at
  // Start.
  if (run_ || quit_.quitting()) return;
  // The filter is made of label|pattern pairs ended by ||, and the dialog opens in the folder
  // chosen last.
  const auto chosen = services().files->saveFile(this, "Log File", "Station log (*.jsonl)|*.jsonl|All files|*||",
                                                 remembered_.folder());
  if (!chosen) return;
  remembered_.keepFolderOf(*chosen);
  options_.settings.logPath = *chosen;
  logPath_->setText(QString::fromStdString(*chosen));
}

void CStationDlg::enableCommands() {
  // Start also needs a file, while Log File needs only idleness.
  const bool idle = !run_ && !quit_.quitting();
  EnableDlgItem(IDC_ST_START, idle && anyFile(options_.settings));
  EnableDlgItem(IDC_ST_STOP, run_ != nullptr && !stopAsked_);
  EnableDlgItem(IDC_ST_LOG_FILE, idle);
}

// The bus paths of tiles in the Downloading state, in tile order.
std::vector<std::string> CStationDlg::downloading() const {
  std::vector<std::string> paths;
  for (const DeviceTile& t : board_.tiles()) {
    if (t.state == TileState::Downloading) paths.push_back(t.path);
  }
  return paths;
}

}  // namespace vantor::app
