#include "tests/support/ui_doubles.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <chrono>

namespace vantor::test {

platform::BoxAnswer RecordingBoxes::show(QWidget*, const std::string& text, const std::string& caption,
                                         platform::BoxKind kind) {
  boxes.push_back({text, caption, kind});
  if (onShow) onShow(boxes.back());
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

std::optional<std::string> ScriptedFiles::openFile(QWidget*, const std::string& filter) {
  filters.push_back(filter);
  if (single.empty()) return std::nullopt;
  auto answer = single.front();
  single.pop_front();
  return answer;
}

std::optional<std::vector<std::string>> ScriptedFiles::openFiles(QWidget*, const std::string& title,
                                                                 const std::string& filter) {
  titles.push_back(title);
  filters.push_back(filter);
  if (multiple.empty()) return std::nullopt;
  auto answer = multiple.front();
  multiple.pop_front();
  return answer;
}

bool pumpUntil(const std::function<bool()>& done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

void pump(int ms) { pumpUntil([] { return false; }, ms); }

std::string screenshotPath(const std::string& name) {
  const QString dir = QStringLiteral(VANTOR_BIN_DIR "/../screenshots");
  QDir().mkpath(dir);
  return (dir + "/" + QString::fromStdString(name) + ".png").toStdString();
}

bool saveScreenshot(QWidget& widget, const std::string& name) {
  return widget.grab().save(QString::fromStdString(screenshotPath(name)));
}

bool saveScreenshot(const QImage& picture, const std::string& name) {
  return picture.save(QString::fromStdString(screenshotPath(name)));
}

}  // namespace vantor::test
