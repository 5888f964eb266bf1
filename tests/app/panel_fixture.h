// The main panel under test: message boxes and file dialogs answered by doubles, the window
// shown on the offscreen platform, screenshots into the build folder.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/rs232_test_dlg.h"
#include "platform/ui_services.h"

namespace vantor::test {

struct RecordedBox {
  std::string text, caption;
  unsigned type;
};

// Records every box. A Yes/No question takes the next queued answer (No when none is queued);
// `onShow` runs while a box "is open".
class RecordingBoxes : public platform::MessageBoxService {
 public:
  int show(QWidget*, const std::string& text, const std::string& caption, unsigned type) override {
    boxes.push_back({text, caption, type});
    if (onShow) onShow(boxes.back());
    if ((type & 0x0F) != platform::MB_YESNO) return platform::IDOK;
    if (answers.empty()) return platform::IDNO;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<RecordedBox> boxes;
  std::deque<int> answers;
  std::function<void(const RecordedBox&)> onShow;
};

// Answers each open-file dialog with the next queued answer (nothing = cancelled).
class ScriptedFileDialogs : public platform::FileDialogService {
 public:
  std::optional<std::string> openFile(QWidget*, const std::string& filter) override {
    filters.push_back(filter);
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> filters;
};

class PanelHarness {
 public:
  explicit PanelHarness(serial::ComPortMap ports = serial::ComPortMap(),
                        std::string aboutText = "Maxel Information(&A)...");
  ~PanelHarness();

  app::CRS232TestDlg& panel() { return *panel_; }
  std::vector<std::string> statusLines() const;
  bool enabled(int id) const { return panel_->IsDlgItemEnabled(id); }
  std::string editText(int id) const;
  // Clicks a control as the operator would (its command goes through the panel's dispatch).
  void click(int id);
  // Clicks Download and runs the event loop until the download has ended (guard: 60 s).
  bool download();
  void saveScreenshot(const std::string& name);

  RecordingBoxes boxes;
  ScriptedFileDialogs files;

 private:
  std::unique_ptr<app::CRS232TestDlg> panel_;
};

// Writes a download file (header area for `payload` bytes of flash `kind` at `address`, then
// the payload) and returns the payload.
std::vector<std::uint8_t> makeDownloadFile(const std::string& path, std::uint8_t kind, std::uint32_t address,
                                           std::size_t payload, int seed);

// Runs the event loop for `ms` milliseconds.
void pump(int ms);
// Runs the event loop until `done` holds or `ms` milliseconds have passed; returns `done()`.
template <typename F>
bool pumpUntil(F done, int ms = 10000);

}  // namespace vantor::test

#include <QCoreApplication>
#include <chrono>

template <typename F>
bool vantor::test::pumpUntil(F done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}
