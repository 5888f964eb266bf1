/*
 * Implements the two dialog services with Qt widgets and converts the classic pipe-separated
 * filter into Qt's form. Each call builds a modal dialog on the stack, runs exec and maps the
 * outcome to the service's return type. defaultUiServices hands out pointers to two function-local
 * statics, so every caller shares them and they live until the program exits. All three file
 * dialogs go through run, which sets the mode, drops the overwrite question and calls
 * fitWhenShown.
 */
#include "platform/ui_services.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/panel_fit.h"

namespace vantor::platform {
namespace {

class QtMessageBoxes : public MessageBoxService {
 public:
  BoxAnswer show(QWidget* owner, const std::string& text, const std::string& caption,
                 BoxKind kind) override {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    // The text is decoded from the local 8-bit encoding, while the caption is read as UTF-8.
    box.setText(QString::fromLocal8Bit(text.c_str()));
    switch (kind.icon) {
      case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
      case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
      case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
      case BoxIcon::None: break;
    }
    if (kind.buttons == BoxButtons::YesNo) {
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::No);
      box.setEscapeButton(QMessageBox::No);
      // Only QMessageBox::Yes maps to Yes, so any other way of closing the box answers No.
      return box.exec() == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    // With only OK shown, the answer is Ok whatever closed the box.
    return BoxAnswer::Ok;
  }
};

class QtFileDialogs : public FileDialogService {
 public:
  std::optional<std::string> openFile(QWidget* owner, const std::string& filter, const std::string& folder) override {
    const QStringList paths = run(owner, std::string(), filter, folder, QFileDialog::ExistingFile);
    if (paths.isEmpty()) return std::nullopt;
    // Only the first selected path is used; it is converted back in the local 8-bit encoding, the
    // same one run reads `folder` in.
    return paths.front().toLocal8Bit().toStdString();
  }

  std::optional<std::vector<std::string>> openFiles(QWidget* owner, const std::string& title,
                                                    const std::string& filter, const std::string& folder) override {
    const QStringList paths = run(owner, title, filter, folder, QFileDialog::ExistingFiles);
    if (paths.isEmpty()) return std::nullopt;
    std::vector<std::string> out;
    for (const QString& path : paths) out.push_back(path.toLocal8Bit().toStdString());
    return out;
  }

  // A file to write (the station's log, which is appended to: choosing one that exists is no
  // overwrite, so nothing asks).
  std::optional<std::string> saveFile(QWidget* owner, const std::string& title, const std::string& filter,
                                      const std::string& folder) override {
    const QStringList paths = run(owner, title, filter, folder, QFileDialog::AnyFile, QFileDialog::AcceptSave);
    if (paths.isEmpty()) return std::nullopt;
    return paths.front().toLocal8Bit().toStdString();
  }

 private:
  // The chosen paths; none when cancelled. The dialog fits a small screen too.
  static QStringList run(QWidget* owner, const std::string& title, const std::string& filter, const std::string& folder,
                         QFileDialog::FileMode mode, QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen) {
    QFileDialog dialog(owner, QString::fromStdString(title), QString::fromLocal8Bit(folder.c_str()),
                       QString::fromStdString(qtFilterFromClassic(filter)));
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    // Set for every mode; it only has an effect when saving.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    fitWhenShown(dialog);
    // A rejected dialog gives an empty list, which each caller turns into nullopt.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
  }
};

}  // namespace

UiServices defaultUiServices() {
  static QtMessageBoxes boxes;
  static QtFileDialogs files;
  return UiServices{&boxes, &files};
}

// Splits at each '|' and reads the parts as description/pattern pairs. Example: "HDR(Q8*Re.hdr)
// |Q8*Re.hdr||" splits into the description, the pattern and one empty part; the pair gives
// "HDR(Q8*Re.hdr) (Q8*Re.hdr)" and ";;All files (*)" is added. An empty filter gives just "All
// files (*)".
std::string qtFilterFromClassic(const std::string& filter) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // Only a trailing empty piece is dropped; empty pieces between two bars are kept, which is how
  // "||" marks the end.
  if (!cur.empty()) parts.push_back(cur);
  std::string out;
  bool showsEveryFile = false;
  // A description left without a pattern at the end is ignored, since the loop needs i+1.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    // Two empty parts in a row end the list, even if more text follows them.
    if (parts[i].empty() && parts[i + 1].empty()) break;
    std::string desc = parts[i];
    while (!desc.empty() && desc.back() == ' ') desc.pop_back();
    std::string patterns = parts[i + 1];
    for (char& c : patterns) {
      // Classic patterns are separated by ';', Qt's by spaces: "*.a;*.b" becomes "*.a *.b".
      if (c == ';') c = ' ';
    }
    if (!out.empty()) out += ";;";
    out += desc + " (" + patterns + ")";
    // Only a pattern list that is exactly "*" counts; "*.*" or "*.txt *" does not.
    showsEveryFile = showsEveryFile || patterns == "*";
  }
  // Every file can be picked, whatever the panel's patterns ("*.*" misses names without a dot).
  if (!showsEveryFile) out += std::string(out.empty() ? "" : ";;") + "All files (*)";
  return out;
}

}  // namespace vantor::platform
