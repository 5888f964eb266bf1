#include "app/station_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/pictures.h"
#include "app/station_tile.h"
#include "app/text_list.h"
#include "download/slot_report.h"
#include "platform/status_list.h"

namespace vantor::app {

using download::station::DeviceRecord;
using download::station::SlotRecord;
using download::station::StationDevice;
using download::station::StationTally;
using platform::MessageCode;
using platform::MessageParam;
using platform::MessageResult;
using platform::MessageValue;

namespace {

constexpr const char* kTitle = "Production Station";

std::string deviceName(const StationDevice& d) { return d.path + (d.serial.empty() ? "" : " (serial " + d.serial + ")"); }

QLabel* label(const char* caption) { return new QLabel(QString::fromLatin1(caption)); }

QLabel* bigLabel() {
  auto* l = new QLabel;
  QFont f = l->font();
  f.setPointSize(f.pointSize() + 5);
  f.setBold(true);
  l->setFont(f);
  return l;
}

bool anyFile(const download::station::StationSettings& settings) {
  for (const std::string& f : settings.files) {
    if (!f.empty()) return true;
  }
  return false;
}

}  // namespace

std::string releaseText(const download::station::StationSettings& settings) {
  const download::station::ReleaseBundle& release = settings.release;
  std::vector<std::string> slots;
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    const std::string& file = settings.files[static_cast<std::size_t>(slot)];
    if (file.empty()) continue;
    // A bundle's member by its name in the bundle, a file by its own name.
    const std::string member = release.file + ":";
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
  setWindowTitle(QString::fromLatin1(kTitle));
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
  tileArea_->setWidgetResizable(true);
  tileArea_->setFocusPolicy(Qt::NoFocus);
  tileBox_ = new QWidget;
  tileLayout_ = new QVBoxLayout(tileBox_);
  tileLayout_->setContentsMargins(4, 4, 4, 4);
  tileLayout_->setSpacing(6);
  noTiles_ = new QLabel(QStringLiteral("No device yet: press Start, then plug the devices in."));
  tileLayout_->addWidget(noTiles_);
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
  if (QWidget* start = GetDlgItem(IDC_ST_START); start->isEnabled()) start->setFocus();
  return true;
}

MessageResult CStationDlg::WindowProc(MessageCode msg, MessageParam wParam, MessageValue lParam) {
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
  if (run_ || quit_.quitting() || !anyFile(options_.settings)) return;
  board_.begin(StationBoard::Clock::now());
  syncTiles();
  stopAsked_ = false;
  stoppedPaths_.clear();
  stoppedRecords_.clear();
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
  GetDlgItem(IDC_ST_STOP)->setFocus();
}

void CStationDlg::OnStop() { requestStop(); }

void CStationDlg::requestStop() {
  if (!run_ || stopAsked_) return;
  stopAsked_ = true;
  const std::vector<std::string> busy = downloading();
  stoppedPaths_.insert(busy.begin(), busy.end());
  run_->requestStop();
  setStatus(busy.empty() ? "Stopping..." : "Stopping: " + joined(busy) + " end at a chunk boundary...");
  enableCommands();
}

void CStationDlg::OnLogFile() {
  if (run_ || quit_.quitting()) return;
  const auto chosen = services().files->saveFile(this, "Log File", "Station log (*.jsonl)|*.jsonl|All files|*||",
                                                 remembered_.folder());
  if (!chosen) return;
  remembered_.keepFolderOf(*chosen);
  options_.settings.logPath = *chosen;
  logPath_->setText(QString::fromStdString(*chosen));
}

void CStationDlg::enableCommands() {
  const bool idle = !run_ && !quit_.quitting();
  EnableDlgItem(IDC_ST_START, idle && anyFile(options_.settings));
  EnableDlgItem(IDC_ST_STOP, run_ != nullptr && !stopAsked_);
  EnableDlgItem(IDC_ST_LOG_FILE, idle);
}

std::vector<std::string> CStationDlg::downloading() const {
  std::vector<std::string> paths;
  for (const DeviceTile& t : board_.tiles()) {
    if (t.state == TileState::Downloading) paths.push_back(t.path);
  }
  return paths;
}

// ---- Closing ----

void CStationDlg::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
      // As the window's close button: asks first while devices download.
      e->accept();
      close();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      e->accept();  // a push button with the focus takes Enter itself; nothing else closes
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

void CStationDlg::closeEvent(QCloseEvent* e) {
  if (quit_.closing() || !run_) {
    QDialog::closeEvent(e);
    return;
  }
  e->ignore();
  if (quit_.quitting()) return;  // on its way already
  const std::vector<std::string> busy = downloading();
  if (!busy.empty() && !quit_.terminating()) {
    const std::string question =
        "Downloads are running on " + std::to_string(busy.size()) + " device(s): " + joined(busy) +
        ".\n\nEach stops at its next block; a device keeps only what it has taken so far, and the station says "
        "what each one holds.\n\nStop the downloads and close the station?";
    const platform::BoxAnswer answer = MessageBox(question, kTitle, platform::kQuestionBox);
    // A signal that came while the question was open closes without the answer.
    if (answer != platform::BoxAnswer::Yes && !quit_.terminating()) return;
  }
  beginQuit();
}

void CStationDlg::OnTerminate() {
  quit_.terminate();
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) modal->close();
  if (isVisible() && !quit_.quitting()) close();
}

void CStationDlg::beginQuit() {
  if (!quit_.begin()) return;
  if (run_) addMessage("Closing: stopping the station");
  requestStop();
  enableCommands();
}

void CStationDlg::reportStopped(bool toStandardError) {
  if (stoppedRecords_.empty()) return;
  if (toStandardError) std::fprintf(stderr, "vantor: the station was closed during downloads; the devices hold:\n");
  for (const DeviceRecord& r : stoppedRecords_) {
    std::string holds;
    for (const SlotRecord& s : r.slots) holds += (holds.empty() ? "" : "; ") + download::station::slotHolding(s);
    const std::string line = deviceName({r.path, r.serial}) + " holds " + (holds.empty() ? "nothing of the release" : holds);
    addMessage(line);
    if (toStandardError) std::fprintf(stderr, "vantor:   %s\n", line.c_str());
  }
  if (toStandardError) std::fflush(stderr);
}

// ---- What the panel shows ----

std::vector<StationTile*> CStationDlg::tiles() const {
  std::vector<StationTile*> out;
  for (const DeviceTile& t : board_.tiles()) {
    const auto it = tileWidgets_.find(t.path);
    if (it != tileWidgets_.end() && it->second) out.push_back(it->second);
  }
  return out;
}

std::string CStationDlg::statusText() const { return status_->text().toStdString(); }

void CStationDlg::syncTiles() {
  // Tiles whose device the board no longer has go.
  for (auto it = tileWidgets_.begin(); it != tileWidgets_.end();) {
    if (board_.tile(it->first) == nullptr) {
      if (it->second) {
        it->second->hide();
        it->second->deleteLater();
      }
      it = tileWidgets_.erase(it);
    } else {
      ++it;
    }
  }
  // The others in the board's order, each made when new, before the stretch at the end.
  int index = 0;
  QWidget* previous = GetDlgItem(IDC_ST_LOG_FILE);
  for (const DeviceTile& t : board_.tiles()) {
    QPointer<StationTile>& w = tileWidgets_[t.path];
    if (!w) w = new StationTile(tileBox_);
    tileLayout_->removeWidget(w);
    tileLayout_->insertWidget(index++, w);
    w->display(t);
    w->show();
    // The keyboard goes from the commands through the tiles, in their order, to the messages.
    QWidget::setTabOrder(previous, w);
    previous = w;
  }
  QWidget::setTabOrder(previous, messages_);
  noTiles_->setVisible(board_.tiles().empty());
}

void CStationDlg::showTile(const DeviceTile* tile) {
  if (tile == nullptr) return;
  const auto it = tileWidgets_.find(tile->path);
  if (it == tileWidgets_.end() || !it->second) return syncTiles();
  it->second->display(*tile);
}

void CStationDlg::showCounters() {
  item<QLabel>(IDC_ST_DONE)->setText(QStringLiteral("Done: %1").arg(board_.done()));
  item<QLabel>(IDC_ST_FAILED)->setText(QStringLiteral("Failed: %1").arg(board_.failed()));
  const auto rate = board_.devicesPerHour(StationBoard::Clock::now());
  item<QLabel>(IDC_ST_RATE)->setText(rate ? QStringLiteral("Per hour: %1").arg(*rate, 0, 'f', 0)
                                          : QStringLiteral("Per hour: -"));
}

void CStationDlg::setStatus(const std::string& text) { status_->setText(QString::fromStdString(text)); }

void CStationDlg::addMessage(const std::string& text) {
  // One line each: a message of several lines ("USB disconnect!\n\nCheck USB!") is joined.
  std::string line;
  std::istringstream lines(text);
  for (std::string part; std::getline(lines, part);) {
    while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.pop_back();
    if (!part.empty()) line += (line.empty() ? "" : " ") + part;
  }
  platform::appendFollowing(*messages_, new QListWidgetItem(QString::fromStdString(line)));
}

// ---- The station's reports ----

void CStationDlg::logRefused(const std::string& error) {
  const std::string text = "The log cannot be used: " + error;
  setStatus(text);
  addMessage(text);
  MessageBox(text + "\n\nNo device is served. Choose another log file.", kTitle, platform::kInformationBox);
}

void CStationDlg::noDevice() { setStatus("No device"); }

void CStationDlg::busUnreadable(const std::string& detail) {
  const std::string text = "The bus cannot be read: " + detail;
  setStatus(text);
  addMessage(text);
}

void CStationDlg::choiceMatchesSeveral(const std::string& choice, const std::vector<StationDevice>& devices) {
  std::vector<std::string> paths;
  for (const auto& d : devices) paths.push_back(d.path);
  addMessage("Several devices match " + choice + " (" + joined(paths) + "); none is served");
}

void CStationDlg::waiting() {
  if (!stopAsked_) setStatus("Waiting for devices: plug them in.");
}

void CStationDlg::attached(const std::vector<StationDevice>& devices) {
  board_.attached(devices);
  syncTiles();
}

void CStationDlg::started(const StationDevice& device) {
  showTile(board_.started(device));
  addMessage(deviceName(device) + ": downloading");
  setStatus("Downloading to " + std::to_string(downloading().size()) + " device(s).");
}

void CStationDlg::cannotStart(const StationDevice& device, const std::string& why) {
  addMessage(deviceName(device) + ": its download cannot start: " + why);
}

void CStationDlg::progress(const StationDevice& device, const std::string& slot, long long position) {
  showTile(board_.progress(device, slot, position));
}

void CStationDlg::message(const StationDevice& device, const std::string&, const std::string& text, bool error) {
  if (error) addMessage(device.path + ": " + text);
}

void CStationDlg::slotResult(const StationDevice& device, const SlotRecord& result) {
  showTile(board_.slotResult(device, result));
}

void CStationDlg::ended(const StationDevice& device, const DeviceRecord& record, bool) {
  const DeviceTile* tile = board_.ended(device, record);
  showTile(tile);
  showCounters();
  addMessage(deviceName(device) + ": " + (record.ok ? "done" : "failed: " + tile->reason));
  if (stoppedPaths_.count(device.path) != 0) stoppedRecords_.push_back(record);
  if (!stopAsked_) {
    const std::size_t busy = downloading().size();
    setStatus(busy == 0 ? "Waiting for devices: plug them in." : "Downloading to " + std::to_string(busy) + " device(s).");
  }
}

void CStationDlg::logFailed(const StationDevice& device, const std::string& error) {
  const std::string text = "The record of " + device.path + " cannot be logged: " + error +
                           "; the log ends with its last complete line, and no further device is served";
  setStatus(text);
  addMessage(text);
  MessageBox(text + ".", kTitle, platform::kInformationBox);
}

void CStationDlg::stopping(int request, std::size_t running) {
  if (request == 1) addMessage("Stopping: " + std::to_string(running) + " download(s) end at a chunk boundary");
}

void CStationDlg::finished(const StationTally& tally) {
  setStatus("Stopped: " + std::to_string(tally.done + tally.failed) + " device(s), " + std::to_string(tally.done) +
            " done, " + std::to_string(tally.failed) + " failed.");
}

void CStationDlg::stationEnded(bool) {
  run_->join();  // its last call: the worker is leaving
  run_.reset();
  KillTimer(kRateTimer);
  board_.end(StationBoard::Clock::now());
  showCounters();
  addMessage("Station stopped");
  reportStopped(quit_.quitting());
  if (quit_.quitting()) {
    quit_.check();
    return;
  }
  enableCommands();
  GetDlgItem(IDC_ST_START)->setFocus();
}

}  // namespace vantor::app
