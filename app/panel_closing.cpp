// Closing the main panel: keys that do not close it, the question when something still runs,
// and quitting (PanelQuit), which stops what runs and closes the panel once all of it has ended.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

#include "app/resource_ids.h"
#include "app/rs232_test_dlg.h"
#include "app/text_list.h"

namespace vantor::app {

namespace {

std::string quitQuestion(const std::vector<std::string>& busy, bool download, bool checking) {
  std::string text = "Still running: " + joined(busy) + ".\n\n";
  if (download) text += "The download stops at its next block; the device keeps only what it has taken so far.\n";
  if (busy.size() > (download ? 1u : 0u) + (checking ? 1u : 0u))
    text += "A conversion job stops after the file it is working on and makes no package.\n";
  return text + "\nStop and close the program?";
}

}  // namespace

void CRS232TestDlg::keyPressEvent(QKeyEvent* e) {
  // Esc and Enter would close a dialog; closing this one ends the program and its status log,
  // so they do nothing here. (A push button with the focus takes Enter itself.)
  switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      e->accept();
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

std::vector<std::string> CRS232TestDlg::busyWith() {
  std::vector<std::string> busy;
  if (m_download) busy.emplace_back("a download");
  if (m_bundleOpening) busy.emplace_back("the check of a bundle");
  for (std::string& job : m_toolJobs.running()) busy.push_back(std::move(job));
  return busy;
}

bool CRS232TestDlg::stillRunning() {
  // What the quit stopped, and besides it a tool panel still open or the close summary on screen.
  return !busyWith().empty() || m_nToolPanelsOpen > 0 || m_bSummaryOpen;
}

void CRS232TestDlg::closeEvent(QCloseEvent* e) {
  if (m_quit.closing()) {
    QDialog::closeEvent(e);
    return;
  }
  const std::vector<std::string> busy = busyWith();
  if (busy.empty() && m_nToolPanelsOpen == 0) {
    QDialog::closeEvent(e);
    return;
  }
  e->ignore();
  if (m_quit.quitting()) return;  // already on its way
  if (!m_quit.terminating()) {
    if (busy.empty()) return;  // a tool panel is open: it closes first
    const platform::BoxAnswer answer = MessageBox(quitQuestion(busy, m_download != nullptr, m_bundleOpening != nullptr),
                                                  kMainPanelCaption, platform::kQuestionBox);
    // A signal that came while the question was open closes without the answer.
    if (answer != platform::BoxAnswer::Yes && !m_quit.terminating()) return;
  }
  beginQuit();
}

void CRS232TestDlg::OnTerminate() {
  m_quit.terminate();
  if (m_station) m_station->OnTerminate();  // its downloads end at a chunk boundary, unasked
  QApplication::closeAllWindows();  // open boxes and tool panels first, then this panel
  if (isVisible() && !m_quit.quitting()) close();
}

void CRS232TestDlg::beginQuit() {
  if (!m_quit.begin()) return;  // a signal may have begun it while the question was open
  lockCommands(true);
  const std::vector<std::string> busy = busyWith();
  if (!busy.empty()) appendStatusLine("-> Closing: stopping " + joined(busy));
  if (m_download) m_download->requestStop();
  if (m_bundleOpening) m_bundleOpening->requestStop();
  m_toolJobs.requestStop();
}

}  // namespace vantor::app
