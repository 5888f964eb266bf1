// The station panel's closing: Esc and the close button ask first while devices download, a
// signal closes without asking; either way the station stops and the panel says what each
// stopped device holds.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <cstdio>

#include "app/station_dlg.h"
#include "app/text_list.h"

namespace vantor::app {

using download::station::DeviceRecord;
using download::station::SlotRecord;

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
    const platform::BoxAnswer answer = MessageBox(question, kStationTitle, platform::kQuestionBox);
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
    const std::string line = stationDeviceName({r.path, r.serial}) + " holds " + (holds.empty() ? "nothing of the release" : holds);
    addMessage(line);
    if (toStandardError) std::fprintf(stderr, "vantor:   %s\n", line.c_str());
  }
  if (toStandardError) std::fflush(stderr);
}

}  // namespace vantor::app
