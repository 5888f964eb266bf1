// The station panel drawing the station's reports: its tiles, counters, status and messages.
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <sstream>

#include "app/station_dlg.h"
#include "app/station_tile.h"
#include "app/text_list.h"
#include "download/station/station_texts.h"
#include "platform/status_list.h"

namespace vantor::app {

namespace report = download::station::report;
using download::station::capitalized;
using download::station::ReportVisitor;
using download::station::StationDevice;

// ---- What the panel shows ----

std::vector<StationTile*> CStationDlg::tiles() const {
  // Follows the board's order, not the map's sorted path order. A tile with no widget yet, or
  // whose widget has been deleted (its QPointer reads null), is left out.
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
    // The board no longer has this path. Its widget is hidden at once and deleted only when
    // control is back in the event loop. The map entry goes either way.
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
  // The tab chain starts from the log file command and runs through the tiles.
  QWidget* previous = GetDlgItem(IDC_ST_LOG_FILE);
  for (const DeviceTile& t : board_.tiles()) {
    // operator[] makes a null QPointer for a new path. A deleted widget also reads null. Either
    // way a fresh tile is made here.
    QPointer<StationTile>& w = tileWidgets_[t.path];
    if (!w) w = new StationTile(tileBox_);
    // Taking the widget out and inserting it at the running index moves an existing tile into the
    // board's order. For example, with board order b then a, b lands at 0 and a at 1, and the
    // trailing stretch stays after both.
    tileLayout_->removeWidget(w);
    tileLayout_->insertWidget(index++, w);
    w->display(t);
    w->show();
    // The keyboard goes from the commands through the tiles, in their order, to the messages.
    QWidget::setTabOrder(previous, w);
    previous = w;
  }
  QWidget::setTabOrder(previous, messages_);
  // The placeholder shows only while the board has no tile at all.
  noTiles_->setVisible(board_.tiles().empty());
}

void CStationDlg::showTile(const DeviceTile* tile) {
  // A null from the board means there is nothing to redraw.
  if (tile == nullptr) return;
  const auto it = tileWidgets_.find(tile->path);
  // A device with no widget yet needs the full sync, which also displays every tile, this one
  // included.
  if (it == tileWidgets_.end() || !it->second) return syncTiles();
  it->second->display(*tile);
}

void CStationDlg::showCounters() {
  item<QLabel>(IDC_ST_DONE)->setText(QStringLiteral("Done: %1").arg(board_.done()));
  item<QLabel>(IDC_ST_FAILED)->setText(QStringLiteral("Failed: %1").arg(board_.failed()));
  // The rate may be absent, and then a dash shows. Otherwise it is rounded to whole devices, so
  // 12.6 reads "Per hour: 13".
  const auto rate = board_.devicesPerHour(StationBoard::Clock::now());
  item<QLabel>(IDC_ST_RATE)->setText(rate ? QStringLiteral("Per hour: %1").arg(*rate, 0, 'f', 0)
                                          : QStringLiteral("Per hour: -"));
}

void CStationDlg::setStatus(const std::string& text) { status_->setText(QString::fromStdString(text)); }

void CStationDlg::addMessage(const std::string& text) {
  // One line each: a message of several lines ("USB disconnect!\n\nCheck USB!") is joined.
  std::string line;
  // For example, "USB disconnect!\n\nCheck USB!" becomes "USB disconnect! Check USB!". Empty lines
  // drop out, trailing carriage returns and spaces are trimmed, and leading spaces stay. An empty
  // text still adds an empty row.
  std::istringstream lines(text);
  for (std::string part; std::getline(lines, part);) {
    while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.pop_back();
    if (!part.empty()) line += (line.empty() ? "" : " ") + part;
  }
  platform::appendFollowing(*messages_, new QListWidgetItem(QString::fromStdString(line)));
}

void CStationDlg::showProblem(const std::string& text) {
  setStatus(text);
  addMessage(text);
}

// ---- The station's reports ----

void CStationDlg::stationReport(const download::station::StationReport& update) {
  // Each named report kind has its own lambda. The generic lambda at the end takes every kind not
  // named and does nothing.
  std::visit(
      ReportVisitor{
          [this](const report::LogRefused& r) { logRefused(r.error); },
          [this](const report::NoDevice&) { setStatus("No device"); },
          [this](const report::BusUnreadable& r) {
            showProblem(capitalized(download::station::busUnreadableText(r.detail)));
          },
          [this](const report::ChoiceMatchesSeveral& r) {
            std::vector<std::string> paths;
            for (const auto& d : r.devices) paths.push_back(d.path);
            addMessage(capitalized(download::station::severalMatchText(r.choice, joined(paths))));
          },
          [this](const report::Waiting&) {
            // Once a stop was asked, Waiting no longer rewrites the status line.
            if (!stopAsked_) setStatus("Waiting for devices: plug them in.");
          },
          [this](const report::Attached& r) {
            board_.attached(r.devices);
            // The full sync follows, since an attach report can add tiles and drop them alike.
            syncTiles();
          },
          [this](const report::Started& r) {
            showTile(board_.started(r.device));
            addMessage(stationDeviceName(r.device) + ": downloading");
            // The count is taken after the board has marked this device started.
            setStatus("Downloading to " + std::to_string(downloading().size()) + " device(s).");
          },
          [this](const report::CannotStart& r) {
            addMessage(stationDeviceName(r.device) + ": its download cannot start: " + r.why);
          },
          [this](const report::Progress& r) { showTile(board_.progress(r.device, r.slot, r.position)); },
          [this](const report::Message& r) {
            if (r.error) addMessage(r.device.path + ": " + r.text);
          },
          [this](const report::SlotResult& r) { showTile(board_.slotResult(r.device, r.result)); },
          [this](const report::Lingered& r) {
            addMessage(r.device.path + ": " + download::station::lingeredText(r.seconds));
          },
          [this](const report::Ended& r) { ended(r.device, r.record); },
          [this](const report::LogFailed& r) { logFailed(r.device, r.error); },
          [this](const report::Stopping& r) {
            // Only the first stop request is announced.
            if (r.request == 1) addMessage(download::station::stoppingText(r.running));
          },
          [this](const report::Finished& r) {
            const auto& t = r.tally;
            // The total is done plus failed: 5 done and 2 failed read "Stopped: 7 device(s), 5
            // done, 2 failed."
            setStatus("Stopped: " + std::to_string(t.done + t.failed) + " device(s), " + std::to_string(t.done) +
                      " done, " + std::to_string(t.failed) + " failed.");
          },
          [](const auto&) {},  // a download's events and lines come read above
      },
      update);
}

void CStationDlg::logRefused(const std::string& error) {
  const std::string text = capitalized(download::station::logRefusedText(error));
  showProblem(text);
  // The box comes after the status and message, so both are already shown while it is open.
  MessageBox(text + "\n\nNo device is served. Choose another log file.", kStationTitle, platform::kInformationBox);
}

void CStationDlg::ended(const StationDevice& device, const download::station::DeviceRecord& record) {
  const DeviceTile* tile = board_.ended(device, record);
  showTile(tile);
  showCounters();
  addMessage(stationDeviceName(device) + ": " + (record.ok ? "done" : "failed: " + tile->reason));
  // Only devices that were downloading when the stop was asked are kept. reportStopped lists them
  // once the station has ended.
  if (stoppedPaths_.count(device.path) != 0) stoppedRecords_.push_back(record);
  if (!stopAsked_) {
    // This count comes after board_.ended. When it is zero, the status goes back to waiting.
    const std::size_t busy = downloading().size();
    setStatus(busy == 0 ? "Waiting for devices: plug them in." : "Downloading to " + std::to_string(busy) + " device(s).");
  }
}

void CStationDlg::logFailed(const StationDevice& device, const std::string& error) {
  const std::string text =
      "The record of " + device.path + " cannot be logged: " + error + "; " + download::station::kLogEnds;
  showProblem(text);
  MessageBox(text + ".", kStationTitle, platform::kInformationBox);
}

void CStationDlg::stationEnded(bool) {
  // From here running() reads false, so a later closeEvent passes straight to the dialog.
  run_.reset();  // its last call: the worker has ended
  KillTimer(kRateTimer);
  // The board's end time is set before the counters show their last figures.
  board_.end(StationBoard::Clock::now());
  showCounters();
  addMessage("Station stopped");
  // While quitting, the stopped devices' holdings also go to standard error.
  reportStopped(quit_.quitting());
  if (quit_.quitting()) {
    // A quitting panel hands over to quit_.check() and skips re-enabling the commands and moving
    // the focus.
    quit_.check();
    return;
  }
  enableCommands();
  GetDlgItem(IDC_ST_START)->setFocus();
}

}  // namespace vantor::app
