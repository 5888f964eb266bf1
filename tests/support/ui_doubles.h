// What the panel tests put in place of a person: message boxes answered at once, file dialogs
// answered from a queue, the event loop run until something holds, screenshots kept in the
// build folder.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_services.h"

class QImage;
class QWidget;

namespace vantor::test {

struct RecordedBox {
  std::string text;
  std::string caption;
  platform::BoxKind kind;
};

// Records every box and answers at once: OK, or for a Yes/No question the next queued answer
// (`yesNoAnswer`, No unless set, when none is queued). `onShow` runs while the box "is open".
class RecordingBoxes : public platform::MessageBoxService {
 public:
  platform::BoxAnswer show(QWidget* owner, const std::string& text, const std::string& caption,
                           platform::BoxKind kind) override;
  std::vector<std::string> texts() const;

  std::vector<RecordedBox> boxes;
  std::deque<platform::BoxAnswer> answers;
  platform::BoxAnswer yesNoAnswer = platform::BoxAnswer::No;
  std::function<void(const RecordedBox&)> onShow;
};

// Answers each file dialog with the next queued answer (nothing = cancelled): `single` for the
// one-file dialog, `multiple` for the several-files one, `saved` for the save-file one. Records
// each dialog's title, filter and the folder it opened in.
class ScriptedFiles : public platform::FileDialogService {
 public:
  std::optional<std::string> openFile(QWidget* owner, const std::string& filter, const std::string& folder) override;
  std::optional<std::vector<std::string>> openFiles(QWidget* owner, const std::string& title,
                                                    const std::string& filter, const std::string& folder) override;
  std::optional<std::string> saveFile(QWidget* owner, const std::string& title, const std::string& filter,
                                      const std::string& folder) override;
  std::deque<std::optional<std::string>> single;
  std::deque<std::optional<std::string>> saved;  // the save-file dialog's answers
  std::deque<std::optional<std::vector<std::string>>> multiple;
  std::vector<std::string> titles;
  std::vector<std::string> filters;
  std::vector<std::string> folders;
};

// Runs the event loop until `done` holds or `ms` milliseconds have passed; returns done().
bool pumpUntil(const std::function<bool()>& done, int ms = 10000);
// Runs the event loop for `ms` milliseconds.
void pump(int ms);

// Drags the files `paths` onto `target` from a file manager and drops them there: false when the
// drag is refused (then nothing is dropped).
bool dropFiles(QWidget* target, const std::vector<std::string>& paths);

// The visible buttons under `panel` (radio buttons aside) that carry no tip: their captions.
std::vector<std::string> buttonsWithoutTips(const QWidget& panel);

// What an operator would see wrong in a panel's layout: a visible control that lies outside the
// client area, two visible controls that overlap without one holding the other (a group frame
// holds its buttons), a button or static text whose caption is cut short. Empty when none.
std::vector<std::string> layoutFaults(const QWidget& client);

// build*/screenshots/<name>.png (the folder is made when missing).
std::string screenshotPath(const std::string& name);
// Saves the widget or picture there; false when it could not be written.
bool saveScreenshot(QWidget& widget, const std::string& name);
bool saveScreenshot(const QImage& picture, const std::string& name);

}  // namespace vantor::test
