/*
 * Test doubles for the message box and file dialog services record every call and answer at once
 * from queues the test fills. All their state lives in public members that tests preload and read
 * back. The free helpers drive the Qt event loop, simulate a file drop, inspect a panel's buttons
 * and layout, and write screenshots into a folder beside the build directory.
 */
#include "tests/support/ui_doubles.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QRadioButton>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <chrono>

namespace vantor::test {

platform::BoxAnswer RecordingBoxes::show(QWidget*, const std::string& text, const std::string& caption,
                                         platform::BoxKind kind) {
  // The box is recorded before onShow runs, so the callback can find it as boxes.back() and act
  // while the caller still waits for the answer.
  boxes.push_back({text, caption, kind});
  if (onShow) onShow(boxes.back());
  // A box without Yes/No gets Ok and leaves the queued answers for later questions.
  if (kind.buttons != platform::BoxButtons::YesNo) return platform::BoxAnswer::Ok;
  if (answers.empty()) return yesNoAnswer;
  const platform::BoxAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::vector<std::string> RecordingBoxes::texts() const {
  std::vector<std::string> out;
  for (const RecordedBox& box : boxes) out.push_back(box.text);
  return out;
}

std::optional<std::string> ScriptedFiles::openFile(QWidget*, const std::string& filter, const std::string& folder) {
  // Filter and folder are kept even when the dialog is then cancelled; this dialog records no
  // title, so titles falls behind filters once it is used.
  filters.push_back(filter);
  folders.push_back(folder);
  // An empty queue and a queued nullopt both come back as a cancelled dialog.
  if (single.empty()) return std::nullopt;
  auto answer = single.front();
  single.pop_front();
  return answer;
}

std::optional<std::vector<std::string>> ScriptedFiles::openFiles(QWidget*, const std::string& title,
                                                                 const std::string& filter, const std::string& folder) {
  titles.push_back(title);
  filters.push_back(filter);
  folders.push_back(folder);
  if (multiple.empty()) return std::nullopt;
  auto answer = multiple.front();
  multiple.pop_front();
  return answer;
}

std::optional<std::string> ScriptedFiles::saveFile(QWidget*, const std::string& title, const std::string& filter,
                                                const std::string& folder) {
  titles.push_back(title);
  filters.push_back(filter);
  folders.push_back(folder);
  if (saved.empty()) return std::nullopt;
  auto answer = saved.front();
  saved.pop_front();
  return answer;
}

bool pumpUntil(const std::function<bool()>& done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // done is tested before each round, so a condition that already holds returns without running
  // any events; each round handles events for at most 10 ms.
  while (!done() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more, so a condition made true in the last round before the deadline still counts.
  return done();
}

// The predicate never holds, so events run for the full ms.
void pump(int ms) { pumpUntil([] { return false; }, ms); }

namespace {

std::string describe(const QWidget& w) {
  std::string text;
  if (const auto* button = dynamic_cast<const QAbstractButton*>(&w)) text = button->text().toStdString();
  if (const auto* label = dynamic_cast<const QLabel*>(&w)) text = label->text().toStdString();
  const QRect r = w.geometry();
  return std::string(w.metaObject()->className()) + (text.empty() ? "" : " \"" + text + "\"") + " at (" +
         std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height()) + ")";
}

// The room a caption needs: its text and, for a check or radio button, the indicator.
int captionWidth(const QWidget& w, const QString& text, int extra) {
  // The & mnemonic markers take no room, so "&Open" is measured as "Open".
  return QFontMetrics(w.font()).horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + extra;
}

}  // namespace

std::vector<std::string> layoutFaults(const QWidget& client) {
  std::vector<const QWidget*> shown;
  // Only direct children are checked, so controls inside a group frame are never compared with
  // each other.
  for (const QWidget* w : client.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisibleTo(&client)) shown.push_back(w);
  std::vector<std::string> faults;
  const QRect area = client.rect();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const QWidget& a = *shown[i];
    // A direct child's geometry is in the client's coordinates, so it can be tested against
    // client.rect().
    if (!area.contains(a.geometry())) faults.push_back(describe(a) + " lies outside the panel");
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const QRect ra = a.geometry(), rb = shown[j]->geometry();
      // Each pair is tried once; a rectangle that holds the other does not count, so a frame
      // around its buttons passes.
      if (ra.intersects(rb) && !ra.contains(rb) && !rb.contains(ra))
        faults.push_back(describe(a) + " overlaps " + describe(*shown[j]));
    }
    // needed stays 0 for any other widget, so such a widget is never reported. Push buttons are
    // matched before the general button case, which leaves check and radio buttons to sizeHint.
    int needed = 0;
    if (const auto* label = dynamic_cast<const QLabel*>(&a); label && !label->wordWrap() && label->textFormat() != Qt::RichText)
      needed = captionWidth(a, label->text(), 0);
    else if (const auto* push = dynamic_cast<const QPushButton*>(&a); push && !push->text().isEmpty())
      needed = captionWidth(a, push->text(), 4);  // the text and the frame around it
    else if (const auto* button = dynamic_cast<const QAbstractButton*>(&a); button && !button->text().isEmpty())
      needed = button->sizeHint().width();  // the indicator, the spacing and the text
    if (needed > a.width()) faults.push_back(describe(a) + " cuts its caption short (" + std::to_string(needed) + " wanted)");
  }
  return faults;
}

bool dropFiles(QWidget* target, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  data.setUrls(urls);
  const QPointF at = QRectF(target->rect()).center();
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  // The drop is sent only after the enter event was accepted, as in a real drag.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

std::vector<std::string> buttonsWithoutTips(const QWidget& panel) {
  std::vector<std::string> bare;
  // findChildren searches all descendants here, so buttons inside frames are included, unlike in
  // layoutFaults.
  for (const QAbstractButton* b : panel.findChildren<QAbstractButton*>()) {
    const bool radio = dynamic_cast<const QRadioButton*>(b) != nullptr;  // its caption says it all
    if (b->isVisibleTo(&panel) && !radio && b->toolTip().isEmpty()) bare.push_back(b->text().toStdString());
  }
  return bare;
}

std::string screenshotPath(const std::string& name) {
  const QString dir = QStringLiteral(VANTOR_BIN_DIR "/../screenshots");
  // mkpath's result is not checked; a folder that could not be made shows up as save returning
  // false.
  QDir().mkpath(dir);
  return (dir + "/" + QString::fromStdString(name) + ".png").toStdString();
}

bool saveScreenshot(QWidget& widget, const std::string& name) {
  // grab renders the widget into a pixmap; the .png suffix picks the format.
  return widget.grab().save(QString::fromStdString(screenshotPath(name)));
}

bool saveScreenshot(const QImage& picture, const std::string& name) {
  return picture.save(QString::fromStdString(screenshotPath(name)));
}

}  // namespace vantor::test
